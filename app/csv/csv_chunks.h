// Parsing the data lines of a CSV text in pieces, side by side on the worker threads. The
// threads only read the text and write their own rows; the host is not touched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "csv/csv_fields.h"
#include "csv/csv_source.h"

namespace velk::csv {

// Splits the bytes [begin, end) of a source into `count` pieces of about equal size, each
// ending just after a line end (the last one at `end`), as [begin, end) pairs. Pieces may be
// empty. Empty with `error` set when the text cannot be read.
std::vector<std::pair<int64_t, int64_t>> splitAtLineEnds(const TextSource& source, int64_t begin, int64_t end,
                                                         size_t count, std::string& error);
// The same for a text in memory.
std::vector<std::string_view> splitAtLineEnds(std::string_view text, size_t count);

// How many pieces a text of this size is parsed in: one for a small text, else pieces of about
// 1 MB. The count follows the size alone, never the number of threads.
size_t chunkCountFor(size_t bytes);

struct ParsedRows {
  std::vector<host::Cell8> cells;    // rows x columns, in file order; cells of string columns unset
  std::vector<std::string> strings;  // rows x string columns
  std::vector<int64_t> nonFinite;    // per column: numbers read as inf or nan, made sysmis
  std::vector<int64_t> blanked;      // per column: string fields empty or NA, stored blank
  int64_t rows = 0;
  bool ok = true;
  int64_t errorLine = 0;  // file line of the first faulty line (0 when the file changed)
  std::string error;
};

// Parses the data lines in the bytes [begin, end) of a source, whose first line is file line
// `firstLine`, in `chunks` pieces, on the worker threads; blank lines are skipped. A quoted field may hold line ends:
// such a text is parsed again on one thread, record by record. On a fault the one first in
// the file is reported, however the pieces fell.
ParsedRows parseDataLines(const TextSource& source, int64_t begin, int64_t end, int64_t firstLine,
                          const RowShape& shape, size_t chunks);
// The same for a text in memory.
ParsedRows parseDataLines(std::string_view text, int64_t firstLine, const RowShape& shape, size_t chunks);

}  // namespace velk::csv
