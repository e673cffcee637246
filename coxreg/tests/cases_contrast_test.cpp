// Contrast coding of categorical covariates on data: the coding tables of veteran's cell
// type under every contrast against R's contr.* constructions, the Parameter Coding table,
// and the refusals of the coding.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "host/session.h"
#include "host/tempmat.h"

namespace {

using namespace coxtest;
using cox::CXBLK;
namespace tbl = cox::tbl;

// Runs the case-side setup for one categorical covariate at a time and checks what it leaves
// behind: design codes read back from the coding table, the printed Parameter Coding table, the
// covariate count and the logged messages. A test first fills the active file, then calls prepare,
// which builds the model tables and runs the coding; only then do codingRow and listed have
// results to read. Those results sit in the global CXBLK, the work area and the host listing, so
// tests that loop over several codings call TearDown and SetUp before each one.
class ContrastTest : public CoxCasesTest {
 protected:
  void loadVeteran() { loadCsv(dataPath("veteran.csv"), {"celltype"}); }
  // The same variable is the only term and the only categorical entry, so CXBLK.ncovar counts
  // nothing but its coding columns.
  ModelSpec cellModel(const CategoricalSpec& cat) {
    return ModelSpec{"TIME", "STATUS", "", {1.0}, {{"CELLTYPE"}}, {cat}};
  }
  // The coding row of a category value: k - 1 design values then the frequency.
  std::vector<double> codingRow(const char* category, int32_t k) {
    const cox::CategoricalEntry entry(wa(), CXBLK.cattab, 1);
    const host::Cell8 key = str(category);
    const host::Idx8 row = host::TMCGET(wa(), wa(), entry.table(), key.d);
    EXPECT_NE(row.v, 0) << category;
    // Index 0 means the category is not in the table. The empty result lets the caller's size
    // check stop before it indexes the row.
    if (row.v == 0) return {};
    const double* d = &wa().f64(row);
    return std::vector<double>(d, d + k);
  }
  std::vector<std::string> listed() { return host::listing().record(); }
};

// Pairs a coding request with the label of the reference rows it must reproduce. Two requests may
// share a label, as the two deviation entries do.
struct NamedContrast {
  const char* reference;  // the name the R script gives the coding
  CategoricalSpec spec;
};

TEST_F(ContrastTest, CodingTablesMatchRsContrasts) {
  // No contrast at all must give the same codes as deviation. The metric 1, 2, 4, 8 has one value
  // per category, and the special coding has 4 * 3 = 12 values, read as three rows of four that
  // each sum to 0.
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
    // The label alone would not tell the two deviation entries apart, so the trace adds the
    // contrast code.
    SCOPED_TRACE(std::string(c.reference) + " code " + std::to_string(c.spec.contrast));
    // The framework has already run SetUp once and will run TearDown after the body, so calling
    // them in this order keeps the pairs matched while giving each coding a fresh command.
    TearDown();
    SetUp();
    loadVeteran();
    ASSERT_TRUE(prepare(cellModel(c.spec)));
    EXPECT_EQ(cox::CategoricalEntry(wa(), CXBLK.cattab, 1).categories(), 4);
    EXPECT_EQ(CXBLK.ncovar, 3);
    int rows = 0;
    for (const auto& r : reference) {
      // Reference fields are the label, the category, its frequency and then the three codes, so
      // code j is compared with field 3 + j.
      if (r[0] != c.reference) continue;
      ++rows;
      const std::vector<double> got = codingRow(r[1].c_str(), 4);
      ASSERT_EQ(got.size(), 4u);
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[j], std::stod(r[3 + j]), 1e-12) << r[1];
      EXPECT_EQ(got[3], std::stod(r[2])) << "frequency of " << r[1];
    }
    // Without this count, a label missing from the reference file would compare nothing and pass.
    EXPECT_EQ(rows, 4);
  }
}

TEST_F(ContrastTest, ParameterCodingTableShowsCategoriesFrequenciesAndCodes) {
  loadVeteran();
  ASSERT_TRUE(prepare(cellModel({"CELLTYPE", tbl::kCtrIndicator, 1, {}})));
  // With category 1 as reference, adeno has zeros throughout and each later category has its 1 in
  // the next column.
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
  // Keeps the last eight lines, so the table must be the last thing printed; the size check above
  // keeps the iterator from moving before the start.
  lines.erase(lines.begin(), lines.end() - expected.size());
  EXPECT_EQ(lines, expected);
}

// Weighted frequencies of 5, 6, 7 and 10 digits: the column widens to keep a blank after
// the value (G prints as F8.2) and "Freq" stays over the frequencies' last digit.
struct FrequencyCase {
  // Only one case has G = 1, so its weight is the whole frequency of that category.
  double weight;
  std::string heading, row;
};

class FrequencyWidthTest : public ContrastTest,
                           public ::testing::WithParamInterface<FrequencyCase> {};

TEST_P(FrequencyWidthTest, LargeFrequenciesKeepABlankBeforeThem) {
  const FrequencyCase& c = GetParam();
  std::vector<std::vector<host::Cell8>> rows = {{num(5), num(1), num(1), num(c.weight)},
                                                {num(6), num(1), num(2), num(1)}};
  makeFile({numeric("TIME"), numeric("STATUS"), numeric("G"), numeric("W")}, rows);
  // The variable is set by its dictionary number, so the file must exist first, and prepare must
  // follow for the frequencies to be weighted.
  host::activeFile().weightVar = var("W");
  // Category 2 is the reference, which gives G = 1 the code 1.000 in the single column.
  ASSERT_TRUE(prepare(ModelSpec{"TIME", "STATUS", "", {1.0}, {{"G"}},
                                {{"G", tbl::kCtrIndicator, 2, {}}}}));
  const std::vector<std::string> lines = listed();
  auto at = std::find(lines.begin(), lines.end(), c.heading);
  ASSERT_NE(at, lines.end());
  // The heading is followed by the variable's name and then the first category, so at[2] needs
  // three lines from here on.
  ASSERT_GE(lines.end() - at, 3);
  EXPECT_EQ(at[2], c.row);
  // For 99999, "Freq" starts at 20 and ends before 24, which is where the blanks ahead of the code
  // begin. The value 1.00 cannot match the search, as it has only two decimals.
  EXPECT_EQ(at[0].find("Freq") + 4, at[2].find("   1.000"));  // right-aligned
}

// The blanks between "Value" and "Freq" grow by one for each digit beyond five: 5, 6, 7, then 10
// for the ten digits of 1e9.
INSTANTIATE_TEST_SUITE_P(
    Weighted, FrequencyWidthTest,
    ::testing::Values(
        FrequencyCase{99999, "          Value     Freq     (1)", "              1.00 99999   1.000"},
        FrequencyCase{100000, "          Value      Freq     (1)",
                      "              1.00 100000   1.000"},
        FrequencyCase{1234567, "          Value       Freq     (1)",
                      "              1.00 1234567   1.000"},
        FrequencyCase{1e9, "          Value          Freq     (1)",
                      "              1.00 1000000000   1.000"}));

// A covariate with more categories than the limit stops the command with error 18944, which
// names it, its count and the limit, before anything is coded or printed. The categories of
// all split groups count together, as they are coded once for the command.
struct LimitCase {
  // The first count is per split group; one group leaves the file unsplit.
  int32_t categories, groups, limit;
  bool sharedValues;  // every group holds the same categories (else each its own)
  int32_t counted;    // the categories the command codes
  bool refused;
};

class CategoryLimitTest : public ContrastTest, public ::testing::WithParamInterface<LimitCase> {
 protected:
  // Returns the limit to the value of a fresh Settings, so a lowered limit does not carry over
  // into later tests.
  void TearDown() override {
    host::settings().maxCategories = host::Settings{}.maxCategories;
    ContrastTest::TearDown();
  }
};

TEST_P(CategoryLimitTest, RefusesACovariateAboveTheLimitBeforeCodingIt) {
  const LimitCase& c = GetParam();
  host::settings().maxCategories = c.limit;
  std::vector<std::vector<host::Cell8>> rows;
  // Rows of a group stay together, with GRP constant. For two groups of three, unshared values are
  // 0 to 2 and then 3 to 5, six in all; shared ones are 0 to 2 twice.
  for (int g = 0; g < c.groups; ++g)
    for (int i = 0; i < c.categories; ++i)
      rows.push_back({num(g), num(5 + i), num(1), num(c.sharedValues ? i : g * c.categories + i)});
  makeFile({numeric("GRP"), numeric("TIME"), numeric("STATUS"), numeric("G")}, rows);
  // GRP is the first variable of the file, and dictionary numbers start at 1.
  if (c.groups > 1) host::activeFile().splitVars = {1};
  EXPECT_EQ(prepare(ModelSpec{"TIME", "STATUS", "", {1.0}, {{"G"}},
                              {{"G", tbl::kCtrIndicator, 1, {}}}}),
            !c.refused);
  EXPECT_EQ(messageLogged(18944), c.refused);
  for (const host::MessageRecord& m : host::messageLog())
    if (m.number == 18944) {
      EXPECT_EQ(m.severity, 3);
      EXPECT_EQ(m.text, "A categorical covariate has more categories than the limit: G has " +
                            std::to_string(c.counted) + ", the limit is " +
                            std::to_string(c.limit) + " (SETTING MAXCATEGORIES = n raises it).");
    }
  int32_t codingRows = 0, titles = 0;
  for (const auto& line : listed()) {
    titles += line.find("Indicator Parameter Coding") != std::string::npos;
    // A coding row starts with ten blanks and holds a code with three decimals. The title and
    // heading share the blanks but have no ".000", and the name line starts at the margin.
    codingRows += line.rfind(std::string(10, ' '), 0) == 0 && line.find(".000") != std::string::npos;
  }
  EXPECT_EQ(titles, c.refused ? 0 : 1);
  // Five categories at most are printed here, so four columns fit one panel and each category has
  // exactly one row.
  EXPECT_EQ(codingRows, c.refused ? 0 : c.counted);
}

INSTANTIATE_TEST_SUITE_P(
    Categories, CategoryLimitTest,
    ::testing::Values(LimitCase{5, 1, 5, true, 5, false},   // at the limit: coded and listed
                      LimitCase{6, 1, 5, true, 6, true},    // one above
                      LimitCase{12, 1, 10, true, 12, true},
                      LimitCase{3, 2, 3, true, 3, false},   // two groups, the same three
                      LimitCase{3, 2, 5, false, 6, true})); // three in each, six together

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
    // Nine columns split into seven and two, so (8) must head the second panel and never share a
    // line with (7).
    if (line.find("(8)") != std::string::npos) {
      EXPECT_EQ(line.find("(7)"), std::string::npos);
    }
  }
  EXPECT_EQ(titles, 2);
  EXPECT_EQ(continued, 1);
}

TEST_F(ContrastTest, SingleCategoryKeepsItsTableAndGetsNoColumns) {
  // One event and one censored case hold the same value; both count towards the frequency of 2
  // printed below.
  std::vector<std::vector<host::Cell8>> rows = {{num(5), num(1), num(3)}, {num(6), num(0), num(3)}};
  makeFile({numeric("TIME"), numeric("STATUS"), numeric("G")}, rows);
  ASSERT_TRUE(prepare(ModelSpec{"TIME", "STATUS", "", {1.0}, {{"G"}}, {{"G", 0, 0, {}}}}));
  // One category leaves 1 - 1 = 0 design columns, yet prepare succeeds and the table is still
  // printed.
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
  // Giving no contrast means deviation coding, so it must log the note; indicator coding must not.
  // Prepare succeeds either way, as the note does not stop the command.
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
  // Four categories need 4 metric values or 4 * 3 = 12 special ones; the first two cases give 2
  // and 5. The third has 12 values and rows that sum to 0, but its second row is twice the first.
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
    // The refusal must show in three places: the return value, the message number and the error
    // flag.
    EXPECT_FALSE(prepare(cellModel(c.spec)));
    EXPECT_TRUE(messageLogged(c.message));
    EXPECT_TRUE(host::CMNGLB.errflag);
  }
}

}  // namespace
