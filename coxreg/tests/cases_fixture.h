// A test bench for the COXREG case side: an active file, the model tables the parser would
// build (terms, categorical covariates, missing list, STATUS ranges), the pre-pass and the
// design columns, and snapshots of a loaded case store.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "coxreg/cases/data_pass.h"
#include "host/activefile.h"
#include "host/workarea.h"
#include "test_variables.h"

namespace coxtest {

// The rows of a reference CSV file (header line dropped), fields split at commas.
std::vector<std::vector<std::string>> readReference(const std::string& name);
std::string dataPath(const std::string& name);

using velktest::num;
using velktest::numeric;
using velktest::str;
using velktest::string8;

struct CategoricalSpec {
  std::string name;
  int32_t contrast = 0;
  int32_t param1 = 0;               // reference category
  std::vector<double> values;       // POLYNOMIAL metric or SPECIAL rows, when given
};

struct ModelSpec {
  std::string time, status, strata;  // strata "" for none
  std::vector<double> eventValues;   // event status values (each its own range)
  std::vector<std::vector<std::string>> terms;  // model terms, in table order
  std::vector<CategoricalSpec> categorical;
  bool external = false;
  bool save = false;
};

// A loaded store, copied out in store order.
struct StoreSnapshot {
  int32_t ncases = 0, nstrat = 0, ntime = 0, ntime2 = 0;
  std::vector<int32_t> seq, status, strlast, rowStart;
  std::vector<double> time, weight, xmean;
  std::vector<std::vector<double>> design;  // per case, ncovar values
  std::vector<host::Cell8> strval;
  std::vector<std::vector<double>> rows;    // time-dependent rows, in tdvals order
  int64_t rowSlots = 0;                      // the 8-byte slots the rows' block takes
  cox::DropCounts counts;
};

class CoxCasesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The active file from variables and rows, or from a CSV file of the test data.
  void makeFile(std::vector<host::Variable> vars, const std::vector<std::vector<host::Cell8>>& rows);
  void loadCsv(const std::string& path, const std::vector<std::string>& stringColumns = {});
  int32_t var(const std::string& name) const;

  // Builds the model tables, runs the pre-pass (and coding) and lays out the design columns.
  // Returns false when the pre-pass or layout reported an error.
  bool prepare(const ModelSpec& spec);
  // Loads every split group in turn through the selected store; one snapshot per group.
  std::vector<StoreSnapshot> loadGroups();
  // CxCaseDataPass for every group (summaries printed); the listing text afterwards.
  std::string runDataPasses();

  host::WorkArea& wa() { return host::theWorkArea(); }
  int32_t designTable() const { return designTable_; }
  std::string listingText() const { return listing_.str(); }
  bool messageLogged(int32_t number) const;

 private:
  StoreSnapshot snapshot(const cox::DropCounts& counts);
  std::ostringstream listing_;
  int32_t designTable_ = 0;
  int32_t stride_ = 0;  // the case count the arrays were taken for
};

}  // namespace coxtest
