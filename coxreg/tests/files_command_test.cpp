// Whole COXREG commands run through the command processor: the case summaries of each split
// group against R's counts (tests/r/cox_summaries.R), OUTFILE targets that a failed or
// parse-only command must leave alone, and the SAVE merge across split groups.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/listing.h"
#include "host/session.h"
#include "host/sysfile.h"
#include "processor/processor.h"

namespace {

namespace fs = std::filesystem;

const std::string kLung = std::string(VELK_TEST_DATA) + "/../../examples/lung.csv";
const std::string kVeteran = std::string(VELK_TEST_DATA) + "/veteran.csv";

struct StratumRow {
  std::string label;
  double events = 0, censored = 0;
  bool operator==(const StratumRow&) const = default;
};
std::ostream& operator<<(std::ostream& o, const StratumRow& r) {
  return o << "{" << r.label << " " << r.events << " " << r.censored << "}";
}

// What the case summaries of one split group say.
struct Summary {
  std::vector<int> counts;  // read, missing, non-positive, early censored, dropped, available
  std::vector<StratumRow> rows;  // strata (none without STRATA), then the total
};

class CoxCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velk-coxcmd-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    host::listing().setTextStream(&quiet_);
    host::listing().clearRecord();
    host::settings().syntaxCheckOnly = false;
  }
  void TearDown() override {
    velk::runCommandText("SETTING SYNTAXCHECK = OFF.\n");
    host::activeFile().reset();
    host::listing().setTextStream(nullptr);
    fs::remove_all(dir_);
  }
  std::string path(const std::string& f) const { return (dir_ / f).string(); }
  int run(const std::string& text) {
    host::listing().clearRecord();
    return velk::runCommandText(text);
  }
  static std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (const std::string& l : host::listing().record())
      if (l.empty() || l[0] != '\f') out.push_back(l);  // page headers start with a form feed
    return out;
  }
  // The case summaries in the listing, one per split group, in order.
  static std::vector<Summary> summaries() {
    std::vector<Summary> out;
    const std::vector<std::string> all = lines();
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i].find("  Total cases read") == std::string::npos) continue;
      Summary s;
      for (size_t k = 0; k < 6 && i + k < all.size(); ++k)
        s.counts.push_back(std::stoi(all[i + k]));
      size_t j = i + 6;
      while (j < all.size() && all[j].find("   Events  Censored") == std::string::npos) ++j;
      for (++j; j < all.size(); ++j) {
        if (all[j].find_first_not_of(' ') == std::string::npos) continue;  // spacing lines
        std::istringstream in(all[j].substr(0, all[j].find(" (")));
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        if (words.size() < 2) break;
        StratumRow r;
        r.censored = std::stod(words.back());
        r.events = std::stod(words[words.size() - 2]);
        for (size_t w = 0; w + 2 < words.size(); ++w) r.label += (w ? " " : "") + words[w];
        s.rows.push_back(r);
        if (r.label.empty() || r.label == "Total") break;
      }
      out.push_back(s);
    }
    return out;
  }
  static std::string fileBytes(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
  std::ostringstream quiet_;
};

// Counts from tests/r/cox_summaries.R.
TEST_F(CoxCommandTest, CaseSummariesAgreeWithR) {
  struct Case {
    std::string commands;
    std::vector<Summary> expected;
  };
  const Case cases[] = {
      {"LOAD CSV FILE = '" + kLung + "'.\nCOXREG time WITH age sex /STATUS = status(2).\n",
       {{{228, 0, 0, 0, 0, 228}, {{"", 165, 63}}}}},
      {"LOAD CSV FILE = '" + kLung +
           "'.\nCOXREG time WITH ph.ecog wt.loss /STATUS = status(2) /STRATA = sex.\n",
       {{{228, 15, 0, 0, 15, 213}, {{"1", 102, 25}, {"2", 49, 37}, {"Total", 151, 62}}}}},
      // The same through the scratch-file store and through the time-dependent store.
      {"LOAD CSV FILE = '" + kLung +
           "'.\nCOXREG time WITH ph.ecog wt.loss /STATUS = status(2) /STRATA = sex /EXTERNAL.\n",
       {{{228, 15, 0, 0, 15, 213}, {{"1", 102, 25}, {"2", 49, 37}, {"Total", 151, 62}}}}},
      {"LOAD CSV FILE = '" + kLung +
           "'.\nTIMEVARS.\nLET tage = age * LN(T_).\nEND TIMEVARS.\n"
           "COXREG time WITH ph.ecog wt.loss tage /STATUS = status(2) /STRATA = sex.\n",
       {{{228, 15, 0, 0, 15, 213}, {{"1", 102, 25}, {"2", 49, 37}, {"Total", 151, 62}}}}},
      {"LOAD CSV FILE = '" + kVeteran +
           "'.\nCALCULATE time = time - 3.\n"
           "COXREG time WITH karno age /STATUS = status(1) /STRATA = prior.\n",
       {{{137, 0, 4, 0, 4, 133}, {{"0", 89, 6}, {"10", 35, 3}, {"Total", 124, 9}}}}},
      {"LOAD CSV FILE = '" + kVeteran +
           "'.\nGROUPBY trt.\nCOXREG time WITH karno /STATUS = status(1) /STRATA = prior.\n",
       {{{69, 0, 0, 0, 0, 69}, {{"0", 44, 4}, {"10", 20, 1}, {"Total", 64, 5}}},
        {{68, 0, 0, 0, 0, 68}, {{"0", 47, 2}, {"10", 17, 2}, {"Total", 64, 4}}}}},
      {"LOAD CSV FILE = '" + kLung +
           "'.\nCASEWEIGHT sex.\nCOXREG time WITH age /STATUS = status(2) /STRATA = ph.ecog.\n",
       {{{228, 1, 0, 0, 1, 227},
         {{"0", 46, 44}, {"1", 110, 45}, {"2", 60, 11}, {"3", 1, 0}, {"Total", 217, 100}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    run(c.commands);
    const std::vector<Summary> got = summaries();
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t g = 0; g < got.size(); ++g) {
      EXPECT_EQ(got[g].counts, c.expected[g].counts);
      EXPECT_EQ(got[g].rows, c.expected[g].rows);
    }
  }
}

// Strata without events and censored cases before the first event of their stratum.
TEST_F(CoxCommandTest, EarlyCensoredCasesAndStrataWithoutEventsAreDropped) {
  for (const char* store : {"", " /EXTERNAL"}) {
    SCOPED_TRACE(store);
    run("LOAD CSV FILE = '" + kLung +
        "'.\nCOXREG time WITH age /STATUS = status(2) /STRATA = inst" + store + ".\n");
    const std::vector<Summary> got = summaries();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].counts, (std::vector<int>{228, 1, 0, 1, 2, 226}));
    ASSERT_EQ(got[0].rows.size(), 19u);  // 18 strata with events, then the total
    EXPECT_EQ(got[0].rows[3], (StratumRow{"4", 4, 0}));
    EXPECT_EQ(got[0].rows[17], (StratumRow{"33", 1, 1}));
    EXPECT_EQ(got[0].rows[18], (StratumRow{"Total", 164, 62}));
  }
}

// An OUTFILE target that exists is replaced only by a command that completes.
TEST_F(CoxCommandTest, OnlyACompletedCommandReplacesAnExistingOutfile) {
  const std::string coef = path("coef.db"), table = path("table.db");
  const std::string load = "LOAD CSV FILE = '" + kLung + "'.\n";
  const std::string outfile = " /OUTFILE COEFF('" + coef + "') TABLE('" + table + "')";
  ASSERT_EQ(run(load + "STORE SYSFILE '" + coef + "'.\nSTORE SYSFILE '" + table + "'.\n"), 0);
  const std::string coefBefore = fileBytes(coef), tableBefore = fileBytes(table);
  ASSERT_FALSE(coefBefore.empty());
  struct Case {
    std::string what, commands;
  };
  const Case refused[] = {
      {"syntax error after OUTFILE",
       load + "COXREG time WITH age /STATUS = status(2)" + outfile + " /NOSUCH.\n"},
      {"syntax check only",
       load + "SETTING SYNTAXCHECK = ON.\nCOXREG time WITH age /STATUS = status(2)" + outfile +
           ".\nSETTING SYNTAXCHECK = OFF.\n"},
      {"no usable case", load + "CALCULATE time = 0.\nCOXREG time WITH age /STATUS = status(2)" +
                             outfile + ".\n"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    run(c.commands);
    EXPECT_EQ(fileBytes(coef), coefBefore);
    EXPECT_EQ(fileBytes(table), tableBefore);
    for (const auto& e : fs::directory_iterator(dir_))  // no temporary left behind
      EXPECT_TRUE(e.path().filename() == "coef.db" || e.path().filename() == "table.db")
          << e.path();
  }
  EXPECT_EQ(run(load + "COXREG time WITH age sex /STATUS = status(2)" + outfile + ".\n"), 0);
  host::ActiveFile f;
  ASSERT_EQ(host::readSystemFile(coef, f, nullptr), "");
  EXPECT_EQ(f.dict.size(), 2);
  EXPECT_EQ(f.caseCount(), 1);
  ASSERT_EQ(host::readSystemFile(table, f, nullptr), "");
  EXPECT_EQ(f.dict.at(1).name, "TIME");
  EXPECT_GT(f.caseCount(), 0);
}

// An error in a later split group ends the command after the first group has written the
// output files' dictionaries: no file and no saved variable is left, and the listing names
// the files only to say they were not written.
TEST_F(CoxCommandTest, AnErrorInALaterGroupSaysWhatWasNotWritten) {
  // Group 2 has a single event time (no plot can be drawn); group 3 has values of X that
  // overflow the sums.
  const std::string data =
      "INLINE.\ng,t,d,x\n1,5,1,1.5\n1,8,0,2.1\n1,3,1,0.3\n1,9,1,4.0\n1,12,0,2.2\n"
      "1,7,1,1.1\n2,5,1,1.5\n2,8,0,2.1\n2,9,0,0.3\n3,5,1,1E200\n3,8,0,2E200\n"
      "3,3,1,3E200\nEND INLINE.\nGROUPBY g.\n";
  struct Case {
    std::string what, selection, options;
    int32_t message;
  };
  const Case cases[] = {
      {"plot of a group with one event time", "", " /PLOT = SURVIVAL", 18929},
      {"sums of a group overflowing", "CALCULATE g = 1 + 2 * (g = 3).\n", "", 18943},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string coef = path("coef.db"), table = path("table.db");
    const std::string command = data + c.selection +
                                "COXREG t WITH x /STATUS = d(1) /OUTFILE COEFF('" + coef +
                                "') TABLE('" + table + "') /SAVE XBETA" + c.options + ".\n";
    EXPECT_NE(run(command), 0);
    EXPECT_FALSE(fs::exists(coef));
    EXPECT_FALSE(fs::exists(table));
    EXPECT_TRUE(fs::is_empty(dir_));  // no temporary left behind
    EXPECT_EQ(host::activeFile().dict.find("XBE_1"), 0);
    const std::vector<std::string> all = lines();
    auto has = [&](const std::string& text) {
      for (const auto& l : all)
        if (l.find(text) != std::string::npos) return true;
      return false;
    };
    EXPECT_TRUE(has("Error " + std::to_string(c.message) + " in COXREG"));
    EXPECT_FALSE(has("Coefficients file: "));  // no file is listed as if written
    EXPECT_FALSE(has("Table file: "));
    EXPECT_FALSE(has("  Variable  Label"));
    EXPECT_TRUE(has("Coefficients file " + coef + " was not written"));
    EXPECT_TRUE(has("Table file " + table + " was not written"));
    EXPECT_TRUE(has("No saved variables were added"));
  }
}

// SETTING MAXCATEGORIES sets the limit above which a categorical covariate stops the command
// before it is coded or fitted; a limit below 2 is refused and changes nothing.
TEST_F(CoxCommandTest, TheCategoryLimitIsASetting) {
  const std::string command = "LOAD CSV FILE = '" + kLung +
                              "'.\nCOXREG time WITH inst /STATUS = status(2) /CATEGORICAL = inst.\n";
  struct Case {
    std::string setting;
    std::string refusal;  // "" when the model is fitted
  };
  const std::string tail = " (SETTING MAXCATEGORIES = n raises it).";
  const Case cases[] = {
      {"", ""},  // inst has 18 categories
      {"SETTING MAXCATEGORIES = 17.\n", "INST has 18, the limit is 17" + tail},
      {"SETTING MAXCATEGORIES = 18.\n", ""},
      {"SETTING MAXCATEGORIES = 5.\nSETTING MAXCATEGORIES = 1.\n",
       "INST has 18, the limit is 5" + tail}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(run(c.setting + command), c.refusal.empty() ? 0 : 1);
    const std::string all = [&] {  // the listing as one text, a wrapped message joined again
      std::string text;
      for (const auto& l : lines())
        for (const char ch : l + " ")
          if (ch != ' ' || (!text.empty() && text.back() != ' ')) text += ch;
      return text;
    }();
    EXPECT_EQ(all.find("Error 18944 in COXREG") != std::string::npos, !c.refusal.empty());
    if (!c.refusal.empty()) {
      EXPECT_NE(all.find(c.refusal), std::string::npos) << all;
    }
    EXPECT_EQ(all.find("Parameter Coding") != std::string::npos, c.refusal.empty());
    EXPECT_EQ(all.find("Variables in the Equation") != std::string::npos, c.refusal.empty());
    host::settings().maxCategories = host::Settings{}.maxCategories;
  }
}

// The saved values reach their own cases across split groups; dropped cases stay missing.
TEST_F(CoxCommandTest, SavedValuesFindTheirCasesAcrossSplitGroups) {
  // The veteran cases come sorted by trt (69, then 68); times of 3 or less become
  // non-positive, so those cases are dropped from their group and get no value.
  EXPECT_EQ(run("LOAD CSV FILE = '" + kVeteran +
                "'.\nGROUPBY trt.\nCALCULATE time = time - 3.\n"
                "COXREG time WITH karno /STATUS = status(1) /SAVE XBETA.\n"),
            0);
  const host::ActiveFile& f = host::activeFile();
  const int32_t saved = f.dict.find("XBE_1");
  ASSERT_NE(saved, 0);
  EXPECT_EQ(f.dict.at(saved).label, "X'Beta");
  const int32_t time = f.dict.find("TIME");
  int64_t kept = 0;
  for (int64_t c = 0; c < f.caseCount(); ++c) {
    const bool dropped = f.row(c)[time - 1].d <= 0.0;
    const bool missingSaved = f.row(c)[saved - 1].d == host::kSysmis;
    EXPECT_EQ(missingSaved, dropped) << "case " << c + 1;
    kept += missingSaved ? 0 : 1;
  }
  EXPECT_EQ(kept, 133);
}

}  // namespace
