// Helpers of the HILOGLINEAR tests: the reference tables written by
// tests/r/hiloglinear_reference.R, and class lists written as "1*2 3".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hltest {

// A CSV table: rows as maps from column name to field (quotes and padding removed).
using Row = std::map<std::string, std::string>;
std::vector<Row> readTable(const std::string& file);  // under tests/data/hiloglinear
std::vector<Row> where(const std::vector<Row>& rows, const std::string& column,
                       const std::string& value);
double num(const Row& row, const std::string& column);

// Classes "1*2 3" as a class list of nfac entries per class; count through nclass.
std::vector<int32_t> classes(const std::string& text, int32_t nfac, int32_t& nclass);

// A reference table: level counts, cell counts in cell order.
struct Table {
  std::vector<int32_t> nlev;
  std::vector<double> counts;
};
Table table(const std::string& data);

}  // namespace hltest
