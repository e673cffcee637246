// A test bench for the LOGISTIC REGRESSION command side: a dictionary, one command parsed (and
// checked, and its terms built) on its own, and readable views of what it left in LROPT.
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

namespace lrcmd {

struct Msg {
  int32_t number = 0;
  int32_t context = 0;
  int32_t severity = 0;
  bool operator==(const Msg&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Msg& m);

// How far a command is taken.
enum class Stage { Parse, Check, Terms };

// A variable-table entry as names: type, name or label, contrast code and argument.
struct Entry {
  int32_t type = 0;
  std::string label;
  int32_t contrast = 0;
  int32_t contrastarg = 0;
  bool operator==(const Entry&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Entry& e);

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Y A B C X1 X2 X3 SEX(A1) CITY(A8) LONGSTR(A12) GRP
  static std::vector<host::Variable> standardVariables();
  void useVariables(std::vector<host::Variable> vars);
  // Takes "LOGISTIC REGRESSION <text>" to the given stage (later stages only without errors).
  void run(const std::string& text, Stage stage = Stage::Parse, bool norun = false);
  void finish();
  // Runs "LOGISTIC REGRESSION <text>" as the entry does, from the pool's start to its release.
  void runCommand(const std::string& text, bool norun = false);

  std::vector<Msg> messages() const;
  std::vector<int32_t> numbers() const;
  bool errorFlag() const;
  std::string nameOf(int32_t var) const;
  // The parsed blocks: method code and terms as "A" or "A*B".
  std::vector<std::pair<int32_t, std::vector<std::string>>> parsedBlocks() const;
  std::vector<std::string> categorical() const;
  std::vector<Entry> entries() const;
  // The expanded blocks: method code and term numbers.
  std::vector<std::pair<int32_t, std::vector<int32_t>>> expandedBlocks() const;
  std::vector<int32_t> termList() const;
  // The parsed contrast spec of a variable: code, argument, count.
  std::vector<int32_t> contrastSpec(const std::string& var) const;
  std::vector<double> contrastValues(const std::string& var) const;
  std::vector<int32_t> caseList() const;
  // SAVE records: code, naming, root name.
  std::vector<std::tuple<int32_t, int32_t, std::string>> saveItems() const;
  std::string listingText() const { return listing_.str(); }

  host::WorkArea& wa() const { return host::theWorkArea(); }

 private:
  std::ostringstream listing_;
  bool open_ = false;
};

using velktest::numeric;
using velktest::string8;

}  // namespace lrcmd
