// Reads the expected values that tests/r/kernels.R writes under tests/data/kernels: one
// record per line, a name followed by numbers (matrices column by column).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace host::test {

using ReferenceValues = std::map<std::string, std::vector<double>>;

inline ReferenceValues loadReference(const std::string& file) {
  ReferenceValues values;
  std::ifstream in(std::string(VELK_TEST_DATA) + "/kernels/" + file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, number;
    if (!(fields >> name)) continue;
    auto& list = values[name];
    while (fields >> number) list.push_back(std::strtod(number.c_str(), nullptr));
  }
  return values;
}

// The record `name`, failing the test when it is absent.
inline const std::vector<double>& record(const ReferenceValues& values, const std::string& name) {
  static const std::vector<double> empty;
  const auto it = values.find(name);
  if (it == values.end()) {
    ADD_FAILURE() << "no reference record " << name;
    return empty;
  }
  return it->second;
}

}  // namespace host::test
