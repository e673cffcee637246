// A test bench for the logistic case side: an active file, the variable table and options the
// command side would build, and the per-group value lists of a first data pass, so that the
// case store, the design rows and the per-split preparation can run group by group.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/workarea.h"
#include "test_variables.h"

namespace lrtest {

using velktest::num;
using velktest::numeric;
using velktest::str;
using velktest::string8;

// One variable-table entry: a numeric or categorical variable, or an interaction of earlier
// entries (1-based entry numbers).
struct Entry {
  std::string name;            // the variable; "" for an interaction
  int32_t type = 1;            // 1 numeric, 2 categorical, 3 interaction
  std::vector<int32_t> factors;
  int32_t contrast = 1;        // categorical: contrast code
  int32_t reference = 0;       // DEVIATION, SIMPLE, INDICATOR reference
  std::vector<double> values;  // POLYNOMIAL metric or SPECIAL matrix ((k-1) x k by rows)
};

inline Entry Num(const std::string& name) { return {name, 1, {}, 1, 0, {}}; }
inline Entry Cat(const std::string& name, int32_t contrast = 1, int32_t reference = 0,
                 std::vector<double> values = {}) {
  return {name, 2, {}, contrast, reference, std::move(values)};
}
inline Entry Inter(std::vector<int32_t> factors) { return {"", 3, std::move(factors), 1, 0, {}}; }

// The rows of a reference CSV file of tests/data (header line dropped), split at commas.
std::vector<std::vector<std::string>> readReference(const std::string& name);
std::string dataPath(const std::string& name);
// A field of a reference file as a number; "" and "NA" are sysmis.
double field(const std::string& text);

class LrCasesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void makeFile(std::vector<host::Variable> vars,
                const std::vector<std::vector<host::Cell8>>& rows);
  void loadCsv(const std::string& path, const std::vector<std::string>& stringColumns = {});
  int32_t var(const std::string& name) const;
  void splitBy(const std::string& name);
  void weightBy(const std::string& name);

  // Builds the variable table, term list and options for the dependent and entries (the
  // caller may set further LROPT fields first), then a first pass over the file: per group
  // its case count, dependent values, categorical value lists and copies of the term list.
  void define(const std::string& dependent, const std::vector<Entry>& entries);
  // Opens the second pass (and with LROPT.external the scratch file); then each group in
  // turn is started with nextGroup, which sets split and splitcases.
  void openSplitPass();
  void nextGroup();
  void closeSplitPass();

  // Words of the current group's value table and of the variable table.
  int32_t& valueWord(int32_t entry, int32_t field);
  int32_t entryWord(int32_t entry, int32_t field);
  int32_t valueTables();

  host::WorkArea& wa() { return host::theWorkArea(); }
  std::string listingText() const { return listing_.str(); }
  std::vector<std::string> listingLines() const;
  bool messageLogged(int32_t number) const;

 private:
  std::ostringstream listing_;
};

}  // namespace lrtest
