// A test bench for the COXREG parser: an active file's dictionary, one command parsed on its
// own, and readable views of what the parse left in CXBLK and the model tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/workarea.h"

#include "test_variables.h"

namespace coxtest {

struct LoggedMessage {
  int32_t number = 0;
  int32_t context = 0;
  int32_t severity = 0;
  std::string token;
  bool operator==(const LoggedMessage&) const = default;
};
std::ostream& operator<<(std::ostream& os, const LoggedMessage& m);

class CoxParserTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The dictionary: TIME STATUS AGE SEX(A1) GROUP DOSE X1 X2 X3 X4 LONGSTR(A12) CITY(A8).
  static std::vector<host::Variable> standardVariables();
  // Replaces the active file's dictionary.
  void useVariables(std::vector<host::Variable> vars);
  // Parses "COXREG <text>" as a command of its own (syntax check only when norun).
  void parse(const std::string& text, bool norun = false);
  void endParse();

  int32_t var(const std::string& name) const;
  // Terms of the term table as variable names; hidden flags alongside.
  std::vector<std::vector<std::string>> terms() const;
  std::vector<int32_t> hiddenFlags() const;
  // The method table: code and term numbers per entry.
  std::vector<std::pair<int32_t, std::vector<int32_t>>> methods() const;
  // The categorical table: (variable name, contrast code, parameter, value count).
  struct Categorical {
    std::string name;
    int32_t code, param, nvalues;
    bool operator==(const Categorical&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Categorical& c) {
      return os << "{" << c.name << ", " << c.code << ", " << c.param << ", " << c.nvalues << "}";
    }
  };
  std::vector<Categorical> categorical() const;
  std::vector<double> contrastValues(const std::string& name) const;
  std::vector<std::string> missingList() const;
  // STATUS ranges (numeric) in order.
  std::vector<std::pair<double, double>> statusRanges() const;
  // Messages logged by the parse.
  std::vector<LoggedMessage> messages() const;
  std::vector<int32_t> messageNumbers() const;
  bool errorFlag() const;
  std::string listingText() const { return listing_.str(); }

  host::WorkArea& wa() { return host::theWorkArea(); }
  const host::WorkArea& wa() const { return host::theWorkArea(); }

 private:
  std::ostringstream listing_;
  bool open_ = false;
};

using velktest::numeric;
using velktest::string8;

}  // namespace coxtest
