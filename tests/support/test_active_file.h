// Filling the active file for tests: from variables and rows made in the test, or from a CSV
// file read as the program reads one. Shared by the procedures' test binaries.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "csv/csv_reader.h"
#include "host/activefile.h"

namespace velktest {

// Appends the variables to the active file's dictionary and the rows as its cases.
inline void fillActiveFile(std::vector<host::Variable> vars, const std::vector<std::vector<host::Cell8>>& rows) {
  for (auto& v : vars) host::activeFile().dict.add(std::move(v));
  host::activeFile().setRowWidth(host::activeFile().dict.size());
  for (const auto& r : rows) host::activeFile().appendRow(r.data());
}

// Reads a CSV file into the active file, the named columns as strings.
inline velk::CsvResult loadCsvIntoActiveFile(const std::string& path, const std::vector<std::string>& strings) {
  velk::CsvOptions options;
  options.stringColumns = strings;
  return velk::loadCsvFile(path, options, host::activeFile());
}

}  // namespace velktest
