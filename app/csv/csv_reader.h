// csv/: reads CSV text into the active file, typing its columns and naming its variables.
// Reading CSV data with a header line into an active file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/activefile.h"

namespace velk {

struct CsvOptions {
  char delimiter = ',';
  std::vector<std::string> stringColumns;  // column or variable names read as strings
};

struct CsvResult {
  bool ok = true;
  int64_t line = 0;    // file line of the error
  std::string error;   // what is wrong, when !ok
  std::vector<std::string> warnings;
  std::vector<std::string> notes;  // for the load message: columns made text, values made missing
};

// How many data lines decide a column's type: a column is numeric when every non-empty
// field among them is a number; a later field that is no number is an error.
inline constexpr int64_t kTypingLines = 1000;

// Parses CSV text whose first line (file line `firstLine`) is the header into `out`, which
// is replaced only on success. Empty fields and NA are system-missing in a numeric column;
// in a string column they are the blank, made a user-missing value of the column.
CsvResult parseCsv(std::string_view text, int64_t firstLine, const CsvOptions& options,
                   host::ActiveFile& out);
// Reads the file (never mapped: a file cut short meanwhile is a message, not a signal) and
// parses it.
CsvResult loadCsvFile(const std::string& path, const CsvOptions& options, host::ActiveFile& out);

}  // namespace velk
