// The coefficient file (OUTFILE COEFF): names, labels and formats of its variables and one
// record per split group, read back from the system file.
#include <string>
#include <vector>

#include "coxreg/files/output_files.h"
#include "files_fixture.h"

namespace {

using coxtest::CoxFilesTest;
using coxtest::Term;

// Checks the coefficient file by writing one through the output routines and reading it back as a
// system file. Each test adds variables to the active file, begins a command, builds a term table
// and opens an output unit whose number goes in the shared block CXBLK, where the writers find it.
// That order matters, because beginning a command resets the block. The naming test closes the
// unit itself, while the others end with CxFinishOutputFiles, which also produces the listing text
// they look for.
class CoefficientFileTest : public CoxFilesTest {};

TEST_F(CoefficientFileTest, NamesLabelsFormatsAndOneRecordPerGroup) {
  const int32_t age = addNumeric("AGE");
  const int32_t race = addNumeric("RACE");
  const int32_t sex = addNumeric("SEX");
  const int32_t a = addNumeric("A");
  const int32_t b = addNumeric("B");
  const int32_t grp = addNumeric("GRP", "Treatment group");
  host::activeFile().splitVars = {grp};
  beginCommand();
  // AGE; RACE with three categories; A BY B; RACE BY SEX (the second interaction).
  setTerms({{{age}, {1}}, {{race}, {2}}, {{a, b}, {1, 1}}, {{race, sex}, {2, 1}}});
  cox::CoxBlock& blk = cox::CXBLK;
  blk.coefunit = openOutput("coef.db");
  // One column for AGE, two for RACE, 1*1 for A BY B and 2*1 for RACE BY SEX make 6, the length of
  // the coefficient arrays below.
  ASSERT_EQ(blk.ncovar, 6);

  double beta[6] = {0.5, -1.25, 2.0, 0.0, 3.5, -0.125};
  // No data pass runs here, so the split value is set by hand before each call; it comes back as
  // GRP, the first value of that group's record.
  host::CMNGLB.splitval[0].d = 1.0;
  blk.ncases = 0;  // nothing but the coefficient record runs
  cox::CxPostEstimation(wa(), 1, beta, nullptr, 0, nullptr);
  double missing[6];
  for (double& x : missing) x = host::kSysmis;  // a group without cases
  host::CMNGLB.splitval[0].d = 2.0;
  cox::CxPostEstimation(wa(), 2, missing, nullptr, 0, nullptr);
  EXPECT_FALSE(listingHas("Coefficients file"));  // named only once written
  cox::CxFinishOutputFiles(true);

  host::SystemFileInfo info;
  const host::ActiveFile f = readBack("coef.db", &info);
  EXPECT_EQ(info.label, "Coefficients file");
  // The first interaction takes the stem INT; the second gets V1 for both its columns.
  EXPECT_EQ(names(f.dict), (std::vector<std::string>{"GRP", "AGE_1", "RACE_1", "RACE_2", "INT_1",
                                                     "V1_1", "V1_2"}));
  std::vector<std::string> labels;
  for (const host::Variable& v : f.dict.entries()) labels.push_back(v.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Treatment group", "AGE", "RACE(1)", "RACE(2)",
                                              "A*B", "RACE(1)*SEX", "RACE(2)*SEX"}));
  // Dictionary indexes start at 1 and GRP holds the first, so the coefficients begin at 2.
  for (int32_t v = 2; v <= f.dict.size(); ++v) {
    EXPECT_EQ(f.dict.at(v).prtfmt, host::DIFENC(5, 8, 5));
    EXPECT_EQ(f.dict.at(v).width, 0);
  }
  ASSERT_EQ(f.caseCount(), 2);
  EXPECT_EQ(f.row(0)[0].d, 1.0);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(f.row(0)[k + 1].d, beta[k]);
  EXPECT_EQ(f.row(1)[0].d, 2.0);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(f.row(1)[k + 1].d, host::kSysmis);

  EXPECT_TRUE(listingHas("Coefficients file: " + path("coef.db")));
  EXPECT_TRUE(listingHas("  Variable  Label"));
  EXPECT_TRUE(listingHas("  RACE_2    RACE(2)"));
}

// The stem keeps as much of the name as leaves room for the largest column number.
TEST_F(CoefficientFileTest, StemsShortenForManyColumnsAndAvoidClashes) {
  struct Case {
    std::string variable;
    int32_t columns;
    std::string first, last;
    std::vector<std::string> split;  // split variables whose names may clash
  };
  // Names hold at most 8 characters: with 10 columns the suffix _10 takes three, leaving LONGN
  // even for column 1. One clash rejects a stem for all columns: AGE_2 rules out AGE and V1_2
  // rules out V1, so both columns use V2.
  const Case cases[] = {
      {"LONGNAME", 9, "LONGNA_1", "LONGNA_9", {}},
      {"LONGNAME", 10, "LONGN_1", "LONGN_10", {}},
      {"LONGNAME", 12, "LONGN_1", "LONGN_12", {}},
      {"LONGNAME", 100, "LONG_1", "LONG_100", {}},
      {"X", 12, "X_1", "X_12", {}},
      {"AGE", 1, "V1_1", "V1_1", {"AGE_1"}},
      {"AGE", 2, "V2_1", "V2_2", {"AGE_2", "V1_2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable + " " + std::to_string(c.columns));
    // Does nothing on the first pass; later it releases the previous command's stream and pool
    // before the active file is emptied.
    endCommand();
    host::activeFile().reset();
    const int32_t v = addNumeric(c.variable);
    for (const std::string& name : c.split)
      host::activeFile().splitVars.push_back(addNumeric(name));
    beginCommand();
    setTerms({{{v}, {c.columns}}});
    cox::CXBLK.coefunit = openOutput("stems.db");
    cox::CxCoefficientDictionary(wa(), termTable());
    host::FICLOS(cox::CXBLK.coefunit);
    const host::ActiveFile f = readBack("stems.db");
    const std::vector<std::string> n = names(f.dict);
    // Split variables come first in the written file, although they were added after the
    // covariate.
    const size_t skip = c.split.size();
    ASSERT_EQ(n.size(), skip + size_t(c.columns));
    EXPECT_EQ(n[skip], c.first);
    EXPECT_EQ(n.back(), c.last);
  }
}

TEST_F(CoefficientFileTest, AFileWithoutVariablesIsOnlyReported) {
  beginCommand();
  setTerms({});
  cox::CXBLK.coefunit = openOutput("empty.db");
  cox::CxCoefficientDictionary(wa(), termTable());
  // Without terms ncovar is 0, so there are no coefficients to pass.
  cox::CxCoefficientRecord(nullptr);
  cox::CxFinishOutputFiles(true);
  EXPECT_TRUE(listingHas("This file is empty.  Do not attempt to GET this file."));
  for (const std::string& note : host::internalNotes()) ADD_FAILURE() << note;
}

}  // namespace
