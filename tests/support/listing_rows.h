// Figures read back from a listing: the numbers of a row found by the words it starts with.
// The end-to-end tests compare them with the reference figures R wrote.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace velktest {

// A listing row cut into words; parentheses and commas separate words like blanks.
inline std::vector<std::string> listingWords(const std::string& line) {
  std::string spaced = line;
  for (char& c : spaced)
    if (c == '(' || c == ')' || c == ',') c = ' ';
  std::istringstream in(spaced);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

inline bool isListingNumber(const std::string& w, double& value) {
  char* end = nullptr;
  value = std::strtod(w.c_str(), &end);
  return !w.empty() && end == w.c_str() + w.size();
}

// The numbers of the first row after `section` that starts with the label's words and then
// holds exactly `count` numbers; empty when there is none. A label word "#" stands for a number
// in the middle of the row ("Chi Square = # DF = #"); those numbers come first.
inline std::vector<double> findListingRow(const std::vector<std::string>& listing, const std::string& section,
                                          const std::string& label, size_t count) {
  const std::vector<std::string> want = listingWords(label);
  size_t i = 0;
  while (i < listing.size() && listing[i].find(section) == std::string::npos) ++i;
  for (; i < listing.size(); ++i) {
    std::vector<std::string> w = listingWords(listing[i]);
    if (w.size() != want.size() + count) continue;
    std::vector<double> numbers;
    bool all = true;
    for (size_t k = 0; k < w.size() && all; ++k) {
      double value = 0;
      if (k < want.size() && want[k] != "#") {
        all = w[k] == want[k];
      } else {
        all = isListingNumber(w[k], value);
        numbers.push_back(value);
      }
    }
    if (all) return numbers;
  }
  return {};
}

}  // namespace velktest
