// Parsing the data lines of a CSV text in pieces, side by side on several threads. The
// threads only read the text and write their own rows; the host is not touched.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "csv_fields.h"

namespace velk::csv {

// Splits the text into `count` pieces of about equal size, each ending just after a line end
// (the last one at the end of the text). Pieces may be empty.
std::vector<std::string_view> splitAtLineEnds(std::string_view text, size_t count);

// How many pieces a text of this size is parsed in: one for a small text, else up to one per core.
size_t chunkCountFor(size_t bytes);

struct ParsedRows {
  std::vector<host::Cell8> cells;    // rows x columns, in file order; cells of string columns unset
  std::vector<std::string> strings;  // rows x string columns
  int64_t rows = 0;
  bool ok = true;
  int64_t errorLine = 0;  // file line of the first faulty line
  std::string error;
};

// Told, from any thread, of a stretch of the text that will not be read again (so that the
// pages of a mapped file can be dropped early).
using TextDone = std::function<void(const char* begin, const char* end)>;

// Parses the data lines of `text`, whose first line is file line `firstLine`, in `chunks`
// pieces; blank lines are skipped. On a fault the one first in the file is reported, however
// the pieces fell.
ParsedRows parseDataLines(std::string_view text, int64_t firstLine, const RowShape& shape, size_t chunks,
                          const TextDone& done = {});

}  // namespace velk::csv
