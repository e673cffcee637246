// A test bench for the logistic estimation: one split group whose design columns come from a
// reference file of tests/data/logistic, laid out as the case side would lay them out (the
// constant first, then each term's columns), with the variable table, value tables, term list,
// cross products and start log likelihood that the preparation leaves. The fit reads the rows
// through a row source installed here.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/workarea.h"
#include "logistic/estimation/row_source.h"

namespace lrtest {

// A term of the group's full design: its type (1 covariate, 2 categorical, 3 interaction),
// its name, its number of design columns and, for an interaction, its factors' term numbers.
struct TermSpec {
  int32_t type;
  std::string name;
  int32_t ncols;
  std::vector<int32_t> factors = {};
};

// The birthwt design of the reference files: low on age, lwt, race (two indicator columns,
// reference 3), smoke, ptl, ht, ui and ftv.
inline const std::vector<TermSpec> kBirthwt = {{1, "AGE", 1},   {1, "LWT", 1}, {2, "RACE", 2},
                                               {1, "SMOKE", 1}, {1, "PTL", 1}, {1, "HT", 1},
                                               {1, "UI", 1},    {1, "FTV", 1}};

// One case of the group: dependent coded 0/1, weight, case code and its full design row
// (the constant's 1.0 first when the model has one).
struct DesignCase {
  double y, w;
  int32_t code;
  std::vector<double> x;
};

class RowsFromTable : public lgr::LrRowSource {
 public:
  std::vector<DesignCase> cases;
  std::vector<int32_t> fullFirst;  // per term (1-based term number - 1): its first full column
  bool constant = true;
  void rewind(host::WorkArea& wa, int32_t mode, int32_t model, int32_t which) override;
  bool next(host::WorkArea& wa, double* row, int32_t ncol, lgr::LrRowCase& c,
            int32_t& status) override;

 private:
  size_t pos_ = 0;
  int32_t which_ = 1;
  std::vector<int32_t> terms_, first_, dfs_;
};

// The key,value pairs of a reference file.
std::map<std::string, double> readKeys(const std::string& name);

class LrEstimationTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  host::WorkArea& wa();

  // Sets up the group from fit_<name>_data.csv with these terms over its columns x1.., with
  // or without the constant; startLL is the start model's log likelihood.
  void loadGroup(const std::string& name, const std::vector<TermSpec>& terms, bool constant,
                 double startLL);
  // The model with every term of `terms` (1-based numbers) entered at once, from the start
  // model, and candidates `cands`; the model is not fitted.
  int32_t modelWith(const std::vector<int32_t>& terms, const std::vector<int32_t>& cands = {});
  std::string listing() const { return listing_.str(); }

  RowsFromTable rows_;
  std::ostringstream listing_;
};

}  // namespace lrtest
