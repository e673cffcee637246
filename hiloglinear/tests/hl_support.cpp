// Helpers of the HILOGLINEAR tests.
#include "hl_support.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace hltest {

namespace {
// Reads the CSV reference tables into rows keyed by column name and turns class text into
// zero-padded lists. readTable cuts each line with split, which passes its fields through clean;
// where and num then pick rows and convert fields, and table joins the stored counts to fixed
// level counts. A file, column or table name that does not exist throws, so a test cannot pass on
// absent data.
std::string clean(std::string s) {
  std::string out;
  for (char c : s)
    if (c != '"') out += c;
  size_t b = out.find_first_not_of(' '), e = out.find_last_not_of(' ');
  return b == std::string::npos ? "" : out.substr(b, e - b + 1);
}
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::string field;
  bool quoted = false;
  for (char c : line) {
    // Quotes stay in the field until clean strips them; here they just switch the state, so a
    // comma between quotes does not end the field.
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) out.push_back(clean(field)), field.clear();
    else field += c;
  }
  // No comma follows the last field, so it is added after the loop.
  out.push_back(clean(field));
  return out;
}
}  // namespace

std::vector<Row> readTable(const std::string& file) {
  std::ifstream in(std::string(VELK_TEST_DATA) + "/hiloglinear/" + file);
  if (!in) throw std::runtime_error("no reference table " + file);
  std::string line;
  std::getline(in, line);
  const auto head = split(line);
  std::vector<Row> rows;
  while (std::getline(in, line)) {
    const auto f = split(line);
    Row r;
    // A line shorter than the header leaves its last columns out of the map, and looking them up
    // later throws.
    for (size_t i = 0; i < head.size() && i < f.size(); ++i) r[head[i]] = f[i];
    rows.push_back(r);
  }
  return rows;
}

std::vector<Row> where(const std::vector<Row>& rows, const std::string& column,
                       const std::string& value) {
  std::vector<Row> out;
  for (const Row& r : rows)
    if (r.at(column) == value) out.push_back(r);
  return out;
}

double num(const Row& row, const std::string& column) { return std::stod(row.at(column)); }

std::vector<int32_t> classes(const std::string& text, int32_t nfac, int32_t& nclass) {
  std::vector<int32_t> out;
  std::istringstream in(text);
  std::string word;
  nclass = 0;
  while (in >> word) {
    // Words that are not numbers joined by * are skipped, so text made up of such words gives
    // nclass 0.
    if (word.find_first_not_of("0123456789*") != std::string::npos) continue;
    std::vector<int32_t> cls(nfac, 0);
    std::istringstream f(word);
    std::string part;
    // A class may name at most nfac factors, the size of cls; unused entries keep their zero.
    for (int32_t j = 0; std::getline(f, part, '*'); ++j) cls[j] = std::stoi(part);
    out.insert(out.end(), cls.begin(), cls.end());
    ++nclass;
  }
  return out;
}

Table table(const std::string& data) {
  static const std::map<std::string, std::vector<int32_t>> dims = {
      {"hec", {4, 4, 2}}, {"ucb", {2, 2, 6}}, {"titanic", {4, 2, 2, 2}}, {"occ", {8, 8}}};
  Table t;
  t.nlev = dims.at(data);
  for (const Row& r : where(readTable("counts.csv"), "data", data))
    t.counts.push_back(num(r, "count"));
  return t;
}

}  // namespace hltest
