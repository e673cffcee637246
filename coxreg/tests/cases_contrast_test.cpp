// Contrast coding of categorical covariates on data: the coding tables of veteran's cell
// type under every contrast against R's contr.* constructions, the Parameter Coding table,
// and the refusals of the coding.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cases_fixture.h"
#include "coxreg/cases/categorical_table.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/command/model_tables.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/tempmat.h"

namespace {

using namespace coxtest;
using cox::CXBLK;
namespace tbl = cox::tbl;

class ContrastTest : public CoxCasesTest {
 protected:
  void loadVeteran() { loadCsv(dataPath("veteran.csv"), {"celltype"}); }
  ModelSpec cellModel(const CategoricalSpec& cat) {
    return ModelSpec{"TIME", "STATUS", "", {1.0}, {{"CELLTYPE"}}, {cat}};
  }
  // The coding row of a category value: k - 1 design values then the frequency.
  std::vector<double> codingRow(const char* category, int32_t k) {
    const cox::CategoricalEntry entry(wa(), CXBLK.cattab, 1);
    const host::Cell8 key = str(category);
    const host::Idx8 row = host::TMCGET(wa(), wa(), entry.table(), key.d);
    EXPECT_NE(row.v, 0) << category;
    if (row.v == 0) return {};
    const double* d = &wa().f64(row);
    return std::vector<double>(d, d + k);
  }
  std::vector<std::string> listed() { return host::listing().record(); }
};

struct NamedContrast {
  const char* reference;  // the name the R script gives the coding
  CategoricalSpec spec;
};

TEST_F(ContrastTest, CodingTablesMatchRsContrasts) {
  const std::vector<NamedContrast> contrasts = {
      {"deviation", {"CELLTYPE", tbl::kCtrNone, 0, {}}},
      {"deviation", {"CELLTYPE", tbl::kCtrDeviation, 5, {}}},  // out of range: the last
      {"deviation2", {"CELLTYPE", tbl::kCtrDeviation, 2, {}}},
      {"simple1", {"CELLTYPE", tbl::kCtrSimple, 1, {}}},
      {"indicator1", {"CELLTYPE", tbl::kCtrIndicator, 1, {}}},
      {"indicator", {"CELLTYPE", tbl::kCtrIndicator, 0, {}}},
      {"difference", {"CELLTYPE", tbl::kCtrDifference, 0, {}}},
      {"helmert", {"CELLTYPE", tbl::kCtrHelmert, 0, {}}},
      {"repeated", {"CELLTYPE", tbl::kCtrRepeated, 0, {}}},
      {"polynomial", {"CELLTYPE", tbl::kCtrPolynomial, 0, {}}},
      {"polymetric", {"CELLTYPE", tbl::kCtrPolynomial, 0, {1, 2, 4, 8}}},
      {"special", {"CELLTYPE", tbl::kCtrSpecial, 0, {1, -1, 0, 0, 0, 1, -1, 0, 1, 1, 1, -3}}},
  };
  const auto reference = readReference("cox/contrasts_veteran.csv");
  for (const NamedContrast& c : contrasts) {
    SCOPED_TRACE(std::string(c.reference) + " code " + std::to_string(c.spec.contrast));
    TearDown();
    SetUp();
    loadVeteran();
    ASSERT_TRUE(prepare(cellModel(c.spec)));
    EXPECT_EQ(cox::CategoricalEntry(wa(), CXBLK.cattab, 1).categories(), 4);
    EXPECT_EQ(CXBLK.ncovar, 3);
    int rows = 0;
    for (const auto& r : reference) {
      if (r[0] != c.reference) continue;
      ++rows;
      const std::vector<double> got = codingRow(r[1].c_str(), 4);
      ASSERT_EQ(got.size(), 4u);
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[j], std::stod(r[3 + j]), 1e-12) << r[1];
      EXPECT_EQ(got[3], std::stod(r[2])) << "frequency of " << r[1];
    }
    EXPECT_EQ(rows, 4);
  }
}

TEST_F(ContrastTest, ParameterCodingTableShowsCategoriesFrequenciesAndCodes) {
  loadVeteran();
  ASSERT_TRUE(prepare(cellModel({"CELLTYPE", tbl::kCtrIndicator, 1, {}})));
  const std::vector<std::string> expected = {
      "",
      "          Indicator Parameter Coding",
      "          Value     Freq     (1)     (2)     (3)",
      "CELLTYPE",
      "          adeno       27   0.000   0.000   0.000",
      "          large       27   1.000   0.000   0.000",
      "          smallcel    48   0.000   1.000   0.000",
      "          squamous    35   0.000   0.000   1.000",
  };
  std::vector<std::string> lines = listed();
  ASSERT_GE(lines.size(), expected.size());
  lines.erase(lines.begin(), lines.end() - expected.size());
  EXPECT_EQ(lines, expected);
}

TEST_F(ContrastTest, WideCodingsArePrintedInPanels) {
  // Ten categories give nine columns; at page width 80 a panel holds seven.
  std::vector<std::vector<host::Cell8>> rows;
  for (int i = 0; i < 10; ++i) rows.push_back({num(5 + i), num(1), num(i + 1)});
  makeFile({numeric("TIME"), numeric("STATUS"), numeric("G")}, rows);
  ASSERT_TRUE(prepare(ModelSpec{"TIME", "STATUS", "", {1.0}, {{"G"}},
                                {{"G", tbl::kCtrIndicator, 1, {}}}}));
  int titles = 0, continued = 0;
  for (const auto& line : listed()) {
    titles += line.find("Indicator Parameter Coding") != std::string::npos;
    continued += line == "G          (continued)";  // name field 8, 2 blanks, " (continued)"
    if (line.find("(8)") != std::string::npos) {
      EXPECT_EQ(line.find("(7)"), std::string::npos);
    }
  }
  EXPECT_EQ(titles, 2);
  EXPECT_EQ(continued, 1);
}

TEST_F(ContrastTest, SingleCategoryKeepsItsTableAndGetsNoColumns) {
  std::vector<std::vector<host::Cell8>> rows = {{num(5), num(1), num(3)}, {num(6), num(0), num(3)}};
  makeFile({numeric("TIME"), numeric("STATUS"), numeric("G")}, rows);
  ASSERT_TRUE(prepare(ModelSpec{"TIME", "STATUS", "", {1.0}, {{"G"}}, {{"G", 0, 0, {}}}}));
  EXPECT_EQ(CXBLK.ncovar, 0);
  EXPECT_EQ(cox::CategoricalEntry(wa(), CXBLK.cattab, 1).categories(), 1);
  const auto lines = listed();
  ASSERT_GE(lines.size(), 2u);
  // The value edited by its F8.2 print format is the label: 8 wide, so "Freq" moves right.
  EXPECT_EQ(lines[lines.size() - 3], "          Value     Freq");
  EXPECT_EQ(lines.back(), "              3.00     2");
}

TEST_F(ContrastTest, ZeroOneVariableUnderDeviationCodingGetsANote) {
  struct Case {
    int32_t contrast;
    bool note;
  };
  for (const Case& c : {Case{tbl::kCtrNone, true}, Case{tbl::kCtrIndicator, false}}) {
    SCOPED_TRACE(c.contrast);
    TearDown();
    SetUp();
    makeFile({numeric("TIME"), numeric("STATUS"), numeric("D")},
             {{num(5), num(1), num(0)}, {num(6), num(1), num(1)}, {num(7), num(0), num(1)}});
    ASSERT_TRUE(prepare(ModelSpec{"TIME", "STATUS", "", {1.0}, {{"D"}}, {{"D", c.contrast, 0, {}}}}));
    EXPECT_EQ(messageLogged(18851), c.note);
  }
}

TEST_F(ContrastTest, RefusedCodingsStopTheCommand) {
  struct Case {
    const char* what;
    CategoricalSpec spec;
    int32_t message;
  };
  const std::vector<Case> cases = {
      {"metric shorter than the categories", {"CELLTYPE", tbl::kCtrPolynomial, 0, {1, 2}}, 18838},
      {"special without k(k-1) values", {"CELLTYPE", tbl::kCtrSpecial, 0, {1, 2, 3, 4, 5}}, 18840},
      {"special rows that are not contrasts",
       {"CELLTYPE", tbl::kCtrSpecial, 0, {1, -1, 0, 0, 2, -2, 0, 0, 0, 0, 1, -1}}, 18842},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    loadVeteran();
    EXPECT_FALSE(prepare(cellModel(c.spec)));
    EXPECT_TRUE(messageLogged(c.message));
    EXPECT_TRUE(host::CMNGLB.errflag);
  }
}

}  // namespace
