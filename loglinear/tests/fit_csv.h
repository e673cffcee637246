// Reads the R reference files of the loglinear tests: a header line, then comma-separated
// fields, strings in double quotes.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace lltest {

// Loads a small comma-separated table into strings and converts fields to numbers only when asked.
// Rows are addressed from 0 and columns by header name, which must exist for num and str.
struct CsvTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  int col(const std::string& name) const {
    for (size_t i = 0; i < header.size(); ++i)
      if (header[i] == name) return static_cast<int>(i);
    return -1;
  }
  double num(size_t row, const std::string& name) const { return std::stod(rows[row][col(name)]); }
  const std::string& str(size_t row, const std::string& name) const { return rows[row][col(name)]; }
};

// Quotes are dropped and only switch whether a comma separates, so "x,y",2 gives x,y and 2. The
// last field is added after the loop, even if empty.
inline std::vector<std::string> splitCsvLine(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (char ch : line) {
    if (ch == '"') quoted = !quoted;
    else if (ch == ',' && !quoted) {
      out.push_back(cur);
      cur.clear();
    } else if (ch != '\r') cur += ch;
  }
  out.push_back(cur);
  return out;
}

inline CsvTable readCsv(const std::string& path) {
  CsvTable t;
  std::ifstream in(path);
  std::string line;
  if (std::getline(in, line)) t.header = splitCsvLine(line);
  while (std::getline(in, line))
    if (!line.empty()) t.rows.push_back(splitCsvLine(line));
  return t;
}

// Reads blank-separated values up to the first text that is not a number; empty text gives an
// empty vector.
inline std::vector<double> numbers(const std::string& text) {
  std::vector<double> v;
  std::istringstream in(text);
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

}  // namespace lltest
