// Dictionary services: look-ups, entries, new variables, file dictionaries, labels, value
// labels, formats, name builders and missing values.
#include <gtest/gtest.h>

#include "test_variables.h"

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/session.h"

namespace {

using velktest::num;
using velktest::str;


using host::activeFile;
using host::Cell8;
using host::CMADIC;
using host::CMNDIC;
using host::CMNGLB;
using host::kSysmis;

// Runs the dictionary services against a small active file that is rebuilt before each test. Data
// passes through shared blocks: a test makes an entry current with DICGET, or describes a new one
// with prepare and stores it with DICPUT, then reads the outcome from CMNDIC, CMADIC or the
// message log. Entry numbers are one-based slots and a wide string takes several, so the expected
// numbers depend on the order in which variables are added. The active file, the blocks and the
// open command are global, which is why they are reset on both sides of a test.
host::Variable variable(const char* name, int32_t width = 0) {
  host::Variable v;
  v.name = name;
  v.width = width;
  return v;
}
std::string text(const char* p, size_t n) { return std::string(p, n); }

class DictTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A command still open is ended before the state it works on is reset, and the new command
    // begins only after the dictionary has been filled.
    host::endCommand();
    activeFile().reset();
    CMNDIC = host::CmnDic{};
    host::clearMessageLog();
    host::clearInternalNotes();
    auto age = variable("AGE");
    age.label = "Age in years";
    activeFile().dict.add(age);                      // 1
    activeFile().dict.add(variable("LONGNAME"));     // 2
    // Twenty characters need three cells of eight, so the next variable lands on slot 6 rather
    // than 4.
    activeFile().dict.add(variable("REMARK", 20));   // 3, continuations 4 and 5
    activeFile().dict.add(variable("SEX", 1));       // 6
    host::CommandContext ctx;
    ctx.name = "TEST";
    host::beginCommand(ctx);
  }
  void TearDown() override {
    host::endCommand();
    activeFile().reset();
    CMNDIC = host::CmnDic{};
  }
  // Prepares a new numeric entry named `name` in CMNDIC/CMADIC.
  static void prepare(const char* name, int32_t width = 0) {
    // CMNDIC keeps its contents between calls, so these fields are set afresh; a width or
    // missing-value count left by an earlier DICGET could otherwise end up in the new entry.
    CMNDIC.width = width;
    CMNDIC.prtfmt = CMNDIC.wrtfmt = host::DIFENC(5, 8, 5);
    CMNDIC.missty = 0;
    CMNDIC.nvlab = 0;
    CMNDIC.dmiss[0] = CMNDIC.dmiss[1] = CMNDIC.dmiss[2] = 0.0;
    // The name field is eight characters, blank-padded and without a terminating null: "B1" is
    // stored as B1 and six blanks. The copy stops at eight so that a longer name cannot run past
    // the field.
    std::memset(CMADIC.varname, ' ', 8);
    std::memcpy(CMADIC.varname, name, std::min<size_t>(std::strlen(name), 8));
  }
  // Reduces the log to its numbers so that a test compares the whole sequence: an unexpected extra
  // message fails the comparison just as a missing one does.
  static std::vector<int32_t> messageNumbers() {
    std::vector<int32_t> out;
    for (const auto& m : host::messageLog()) out.push_back(m.number);
    return out;
  }
};

TEST_F(DictTest, SearchIgnoresCaseAndReadsEightCharacters) {
  struct Case {
    const char* name;
    int32_t index;
  };
  // A name is cut to eight characters before the comparison, so LONGNAMEXYZ finds LONGNAME. It is
  // not a prefix search: LONGNAM, one character short, gives 0. Zero can mean "not found" because
  // slots start at 1.
  const Case cases[] = {{"AGE", 1},       {"age", 1},        {"Age     ", 1}, {"longname", 2},
                        {"LONGNAMEXYZ", 2}, {"LONGNAM", 0},   {"REMARK", 3},   {"", 0},
                        {"NONE", 0}};
  for (const Case& c : cases) EXPECT_EQ(host::DICSCH(c.name), c.index) << c.name;
}

TEST_F(DictTest, CountsEntriesAndMakesOneCurrent) {
  EXPECT_EQ(host::DICGNV(), 6);  // a 20-character string takes three slots
  EXPECT_EQ(CMNDIC.nvars, 6);
  EXPECT_EQ(CMNDIC.dicextra, 4);
  host::DICGET(3);
  EXPECT_EQ(CMNDIC.width, 20);
  EXPECT_EQ(text(CMADIC.varname, 8), "REMARK  ");
  // Slot 4 lies inside REMARK, which starts at 3. Code stepping from 1 to DICGNV therefore meets
  // widths of -1 and has to pass over them.
  host::DICGET(4);
  EXPECT_EQ(CMNDIC.width, -1) << "a continuation entry";
  host::DICGET(host::theWorkArea(), 1);
  EXPECT_EQ(CMNDIC.width, 0);
  EXPECT_EQ(text(CMADIC.varname, 8), "AGE     ");
  char label[20];
  // No label has length -1, so the check below fails if VRLABG leaves the length unset.
  int32_t length = -1;
  host::VRLABG(20, label, length);
  // The length is that of the label itself, 12 characters, while the remaining 8 places of the
  // buffer are blanks.
  EXPECT_EQ(length, 12);
  EXPECT_EQ(text(label, 20), "Age in years        ");
  // VARLAB takes the buffer first and the maximum second, the reverse of VRLABG.
  host::VARLAB(label, 5, length);  // cut to the maximum
  EXPECT_EQ(length, 5);
  EXPECT_EQ(text(label, 5), "Age i");
  // 0 and -3 lie below the first slot and 7 is one past the last. A failed DICGET does not leave
  // the previous entry current: the width becomes -1, the name turns blank and the label length is
  // 0.
  for (int32_t bad : {0, 7, -3}) {
    host::DICGET(bad);
    EXPECT_EQ(CMNDIC.width, -1) << bad;
    EXPECT_EQ(text(CMADIC.varname, 8), "        ") << bad;
    host::VRLABG(20, label, length);
    EXPECT_EQ(length, 0);
  }
}

TEST_F(DictTest, NewVariablesAreRefusedBeyondTheAnnouncedNumberOrWithBadNames) {
  // Only accepted entries use up the announced number. The six refusals at the head of the table
  // cost nothing, PRED_1 and #SCORE.1 take both places, and EXTRA then gets 701 although its name
  // is acceptable.
  CMNGLB.newvarmax = 2;
  struct Case {
    const char* name;
    int32_t message;  // 0 accepted
  };
  const Case cases[] = {
      {"AGE", 702},       // in use
      {"age", 702},       // in use, any case
      {"1ABC", 703},      // does not start with a letter
      {"AND", 703},       // reserved
      {"A B", 703},       // blank inside
      {"", 703},          // no name
      {"PRED_1", 0},      // accepted
      {"PRED_1", 702},    // now in use
      {"#SCORE.1", 0},    // accepted: the second of two
      {"EXTRA", 701},     // one more than announced
  };
  for (const Case& c : cases) {
    host::clearMessageLog();
    int32_t before = activeFile().dict.size();
    prepare(c.name);
    // The label is handed over before the entry exists and DICPUT attaches it to the entry it
    // stores, so the order of these two calls matters.
    host::VRLBLC("Predicted value", 15);
    host::DICPUT(0, 0);
    if (c.message == 0) {
      EXPECT_TRUE(messageNumbers().empty()) << c.name;
      EXPECT_EQ(activeFile().dict.size(), before + 1) << c.name;
      // An accepted entry goes to the end. These are numeric and take one slot each, so the new
      // one sits at the old size plus 1.
      const host::Variable& v = activeFile().dict.at(before + 1);
      EXPECT_EQ(v.label, "Predicted value");
      EXPECT_EQ(v.prtfmt, host::DIFENC(5, 8, 5));
    } else {
      EXPECT_EQ(messageNumbers(), std::vector<int32_t>{c.message}) << c.name;
      EXPECT_EQ(activeFile().dict.size(), before) << c.name;
      EXPECT_TRUE(CMNGLB.errflag);
    }
  }
  // The label of a refused entry does not carry over to the next one.
  host::clearMessageLog();
  // Two places are already used, so raising the number to 3 leaves room for exactly one more
  // entry. VRLBLC is not called for it, so a label here could only be the one given for EXTRA.
  CMNGLB.newvarmax = 3;
  prepare("LAST");
  host::DICPUT(0, 0);
  EXPECT_EQ(activeFile().dict.at(activeFile().dict.size()).label, "");
}

TEST_F(DictTest, FileDictionariesAreSeparateFromTheActiveOne) {
  int32_t x = 0;
  // DICRDI creates an empty dictionary and returns its handle. The handle must differ from 0
  // because a dicsel of 0 selects the active file's dictionary.
  host::DICRDI(x);
  ASSERT_NE(x, 0);
  // Slots of the active dictionary to carry over, in the order wanted. REMARK comes first and
  // takes slots 1 to 3, which puts AGE at 4 although it is 1 in the active file: entry numbers
  // cannot be exchanged between dictionaries.
  const int32_t carry[] = {3, 1};
  host::DICRDA(x, carry, 2, 10);
  // From here on the look-ups, DICPUT and DICTRU work on x, until dicsel is set back to 0.
  CMNDIC.dicsel = x;
  EXPECT_EQ(host::DICGNV(), 4);  // REMARK's three slots, then AGE
  EXPECT_EQ(host::DICSCH("AGE"), 4);
  host::DICGET(4);
  char label[12];
  int32_t length = 0;
  host::VRLABG(12, label, length);
  EXPECT_EQ(text(label, length), "Age in years") << "attributes are copied";
  // No announced number applies to a file dictionary.
  for (const char* name : {"B1", "B2", "B3"}) {
    prepare(name);
    host::DICPUT(0, 0);
  }
  EXPECT_TRUE(messageNumbers().empty());
  EXPECT_EQ(host::DICGNV(), 7);
  EXPECT_EQ(host::selectedDictionary().size(), 7);
  // Tells whether numbered names made from a stem, here B1 to B3, are present in the selected
  // dictionary. With an upper number of 0 there is no name to look for, so the answer is false.
  EXPECT_TRUE(host::DICSC2("B", 1, 3));
  EXPECT_FALSE(host::DICSC2("B", 1, 0));
  EXPECT_FALSE(host::DICSC2("C", 1, 9));
  EXPECT_TRUE(host::DICSC2("Bxyz", 1, 2)) << "only the stem length counts";
  // Keeps the first five slots: REMARK in 1 to 3, AGE in 4 and B1 in 5. B2 and B3, which came
  // after, are dropped.
  host::DICTRU(5);
  EXPECT_EQ(host::DICGNV(), 5);
  EXPECT_NE(host::DICSCH("B1"), 0);
  EXPECT_EQ(host::DICSCH("B2"), 0);
  // Cutting to 0 also gives up the dictionary itself, so the handle no longer finds anything.
  // dicsel still holds that handle and has to be reset before the next look-up.
  host::DICTRU(0);
  EXPECT_EQ(host::fileDictionary(x), nullptr);
  CMNDIC.dicsel = 0;
  EXPECT_EQ(host::DICGNV(), 6) << "the active dictionary is untouched";
  int32_t y = 0;
  host::DICRDI(y);
  EXPECT_NE(y, x) << "handles are not reused";
  // File dictionaries belong to the command. y was not cut to 0 by the test, so ending the command
  // is what releases it.
  host::endCommand();
  EXPECT_EQ(host::fileDictionary(y), nullptr) << "the command end frees what is left";
}

TEST_F(DictTest, NamesOfAListOfVariables) {
  // Each name takes eight places with no separator, so LONGNAME runs straight into SEX. Number 99
  // has no entry and gives eight blanks, which keeps the later names of a list at their places.
  const int32_t list[] = {2, 6, 99};
  char names[24];
  host::DIVNML(3, list, names, host::theWorkArea());
  EXPECT_EQ(text(names, 24), "LONGNAMESEX             ");
}

TEST_F(DictTest, NewVariableNameCheck) {
  struct Case {
    const char* text;
    int32_t length;
    bool valid;
  };
  // A name may begin with a letter, @ or $, but not with an underscore or a digit; underscores,
  // dots and # are accepted further on. Reserved words count only as whole names, so WITH is
  // refused and WITHIN passes. Eight characters is the limit. DIVART returns 0 for a name it
  // accepts.
  const Case cases[] = {{"SURV", 4, true},      {"surv_1", 6, true},  {"@X", 2, true},
                        {"$A.B#", 5, true},     {"_X", 2, false},     {"9X", 2, false},
                        {"ABCDEFGHI", 9, false}, {"ABCDEFGH", 8, true}, {"WITH", 4, false},
                        {"WITHIN", 6, true},    {"", 0, false},       {"A-B", 3, false},
                        {"ABCDEF", 3, true}};  // only the first 3 characters are read
  for (const Case& c : cases)
    EXPECT_EQ(host::DIVART(c.length, c.text) == 0, c.valid) << c.text;
}

TEST_F(DictTest, FormatCodesRoundTrip) {
  EXPECT_EQ(host::DIFENC(5, 8, 5), 329733);  // 5*65536 + 8*256 + 5
  // The width fills its byte completely: 1*65536 + 255*256 + 0. One more would carry into the
  // type.
  EXPECT_EQ(host::DIFENC(1, 255, 0), 65536 + 65280);
  int32_t t = 0, w = 0, d = 0;
  host::DIFDEC(host::DIFENC(5, 11, 5), t, w, d);
  EXPECT_EQ(std::vector<int32_t>({t, w, d}), std::vector<int32_t>({5, 11, 5}));
  // A width above 127 shows that the byte is decoded as unsigned; read as a signed byte, 200 would
  // come back as -56.
  host::DIFDEC(host::DIFENC(1, 200, 0), t, w, d);
  EXPECT_EQ(std::vector<int32_t>({t, w, d}), std::vector<int32_t>({1, 200, 0}));
}

TEST_F(DictTest, NameBuilders) {
  char name[8];
  int32_t count = 0;
  struct JoinCase {
    const char* root;
    int32_t number, position;
    const char* name;
    int32_t digits;
  };
  // JOIN writes the number from the given one-based position and blanks what follows, so CATEG
  // with 3 at position 4 gives CAT3. A position past the root leaves a gap, as in "X 7". At
  // position 8 only one digit of 123 fits, and the count reports the digits written, not those
  // needed.
  const JoinCase joins[] = {{"SUR_", 1, 5, "SUR_1   ", 1},   {"SUR_", 12, 5, "SUR_12  ", 2},
                            {"CATEG", 3, 4, "CAT3    ", 1},  {"ABCDEFG", 123, 8, "ABCDEFG1", 1},
                            {"X", 7, 3, "X 7     ", 1},      {"COEF", 0, 5, "COEF0   ", 1}};
  for (const JoinCase& c : joins) {
    host::JOIN(name, c.root, c.number, c.position, count);
    EXPECT_EQ(text(name, 8), c.name) << c.root << c.number;
    EXPECT_EQ(count, c.digits) << c.root << c.number;
  }
  struct NvCase {
    const char* root;
    int32_t length, n1, n2;
    const char* name;
    bool error;
  };
  // A number of -1 is left out; n1 follows the root directly and n2 follows an underscore, so DFB
  // with 0 and 1 gives DFB0_1. Only the first length characters of the root are used. A result
  // over eight characters is cut and reported: ABCDE12_3 has nine and becomes ABCDE12_.
  const NvCase nvs[] = {{"PRE", 3, -1, 1, "PRE_1   ", false},  {"DFB", 3, 0, 1, "DFB0_1  ", false},
                        {"MYROOT", 6, 0, -1, "MYROOT0 ", false}, {"INT", 3, -1, 3, "INT_3   ", false},
                        {"SUR", 3, -1, 12, "SUR_12  ", false},  {"PR", 2, 1, 1, "PR1_1   ", false},
                        {"LONGROOT", 8, -1, 1, "LONGROOT", true}, {"ROOT", 2, -1, -1, "RO      ", false},
                        {"ABCDE", 5, 12, 3, "ABCDE12_", true}};
  for (const NvCase& c : nvs) {
    // Starts as the opposite of the expected answer, so a call that leaves it unset fails the
    // check.
    bool error = !c.error;
    host::NVNAME(c.root, c.length, c.n1, c.n2, name, error);
    EXPECT_EQ(text(name, 8), c.name) << c.root;
    EXPECT_EQ(error, c.error) << c.root;
  }
  bool failed = true;
  host::SVNAME("SUR", 3, -1, 2, name, failed);
  EXPECT_EQ(text(name, 8), "SUR_2   ");
  EXPECT_FALSE(failed);
  host::SVNAME("HAZARDS", 7, 1, 1, name, failed);
  EXPECT_TRUE(failed);  // HAZARDS1_1 is 10 characters
}

TEST_F(DictTest, MissingValuesFollowEachVariablesSpecification) {
  auto& d = activeFile().dict;
  d.clear();
  // The kind is the number of single values when positive. -2 means a range from v[0] to v[1], and
  // -3 the same range plus one single value in v[2].
  auto discrete = variable("D");
  discrete.missing.kind = 2;
  discrete.missing.v[0] = 8;
  discrete.missing.v[1] = 9;
  auto lowRange = variable("LO");  // LO THRU 0
  lowRange.missing.kind = -2;
  // An open end is stored as the largest magnitude a double can hold, so LO THRU 0 and 90 THRU HI
  // can be tested as ordinary ranges.
  lowRange.missing.v[0] = -DBL_MAX;
  lowRange.missing.v[1] = 0;
  auto highRange = variable("HI");  // 90 THRU HI, and -1
  highRange.missing.kind = -3;
  highRange.missing.v[0] = 90;
  highRange.missing.v[1] = DBL_MAX;
  highRange.missing.v[2] = -1;
  auto s = variable("S", 3);
  s.missing.kind = 1;
  host::setStringCell(s.missing.s[0], "NA");
  d.add(variable("N"));  // 1
  d.add(discrete);       // 2
  d.add(lowRange);       // 3
  d.add(highRange);      // 4
  d.add(s);              // 5
  struct Case {
    int32_t var;
    Cell8 value;
    bool excluded, included;  // QAMISS with include false / true
  };
  // The include switch readmits values declared missing, but not the system-missing value. Both
  // ends of a range belong to it: 0 and 90 are missing, 0.001 and 89.9 are not. Strings are
  // compared with their case, and "NAN" does not match the padded "NA".
  const Case cases[] = {
      {1, num(kSysmis), true, true}, {1, num(8), false, false},  {2, num(8), true, false},
      {2, num(9), true, false},      {2, num(8.5), false, false}, {2, num(kSysmis), true, true},
      {3, num(-1e200), true, false}, {3, num(0), true, false},    {3, num(0.001), false, false},
      {4, num(90), true, false},     {4, num(1e300), true, false}, {4, num(89.9), false, false},
      {4, num(-1), true, false},     {4, num(-2), false, false},   {5, str("NA"), true, false},
      {5, str("na"), false, false},  {5, str("NAN"), false, false}, {5, str(""), false, false},
  };
  host::WorkArea& wa = host::theWorkArea();
  for (const Case& c : cases) {
    EXPECT_EQ(host::QAMISS(c.value, c.var, false, wa), c.excluded) << c.var << " " << c.value.d;
    EXPECT_EQ(host::QAMISS(c.value, c.var, true, wa), c.included) << c.var << " " << c.value.d;
  }
  EXPECT_TRUE(host::QAMISS(8.0, 2, false, wa));
  // QLMISS over a case held as slots: any listed variable missing.
  Cell8 row[5] = {num(1), num(8), num(5), num(7), str("ok")};
  // Variable n is read from row[n - 1]. Only variable 2 holds a declared missing value, 8, so the
  // full list is missing until include is true, and the list 1, 3, 5, which skips it, is not. An
  // empty list is not missing either, even with the system-missing value in the row.
  const int32_t all[] = {1, 2, 3, 4, 5};
  const int32_t some[] = {1, 3, 5};
  EXPECT_TRUE(host::QLMISS(row, 5, all, false, wa));
  EXPECT_FALSE(host::QLMISS(row, 5, all, true, wa));
  EXPECT_FALSE(host::QLMISS(row, 3, some, false, wa));
  row[0] = num(kSysmis);
  EXPECT_TRUE(host::QLMISS(row, 3, some, true, wa));
  EXPECT_FALSE(host::QLMISS(row, 0, some, false, wa));
}

TEST_F(DictTest, ValueLabelsAreFoundByValueAndWalkedInOrder) {
  auto& d = activeFile().dict;
  auto g = variable("GRADE");
  // The labels go in as 3, 1, -1, 2, so the ascending order checked below must come from the keys
  // and not from the order of insertion.
  for (auto [value, label] : std::vector<std::pair<double, const char*>>{
           {3, "high"}, {1, "low"}, {-1, "not asked"}, {2, "a rather long middle label"}}) {
    host::LabelKey k;
    k.cell = num(value);
    g.valueLabels[k] = label;
  }
  auto city = variable("CITY", 6);
  host::LabelKey k;
  k.isString = true;
  host::setStringCell(k.cell, "OSLO");
  city.valueLabels[k] = "Norway";
  int32_t gi = d.add(g);
  int32_t ci = d.add(city);

  host::DICGET(gi);
  EXPECT_EQ(CMNDIC.nvlab, 4);
  // The length of the longest label, "a rather long middle label", before any cutting.
  EXPECT_EQ(host::VLBLNG(), 26);
  const double values[] = {2, 5, -1};
  // Three fields of six characters. The value 5 has no label, so its field is blank and the label
  // for -1 still starts at the third field.
  char labels[3 * 6];
  host::VLBLST(3, values, 6, labels);
  EXPECT_EQ(text(labels, 18), "a rath      not as");

  host::VLBGDE();
  // FVPNT puts the walk at the first label of the current entry. Each VLBGNN call then delivers
  // the next value with its label cut to ten characters, and returns false once the labels are
  // used up.
  host::FVPNT();
  std::vector<std::string> walked;
  Cell8 value{};
  char label[10];
  int32_t length = 0;
  while (host::VLBGNN(value, label, 10, length))
    walked.push_back(std::to_string(static_cast<int>(value.d)) + ":" + text(label, length));
  EXPECT_EQ(walked, (std::vector<std::string>{"-1:not asked", "1:low", "2:a rather l", "3:high"}));
  EXPECT_FALSE(host::VLBGNN(value, label, 10, length)) << "the end repeats";
  host::FVPNT();
  ASSERT_TRUE(host::VLBGNC(value, label, 10, length));
  EXPECT_EQ(value.d, -1.0) << "FVPNT starts the walk again";

  char eight[4 * 8];
  // Fills one field of eight for each of the integers 0, 1, 2 and 3. 0 has no label and stays
  // blank, and -1 lies outside the run, so "not asked" does not appear.
  host::VLBINT(host::theWorkArea(), 0, 4, eight, 8);
  EXPECT_EQ(text(eight, 32), "        low     a ratherhigh    ");

  host::DICGET(ci);
  Cell8 oslo = str("OSLO");
  char one[10];
  host::VLBLST(1, &oslo, 10, one);
  EXPECT_EQ(text(one, 10), "Norway    ") << "strings compare blank-padded";
  // The buffer still holds "Norway" from the call before; a value without a label must overwrite
  // it with blanks.
  Cell8 bergen = str("BERGEN");
  host::VLBLST(1, &bergen, 10, one);
  EXPECT_EQ(text(one, 10), "          ");
  // Moving to an entry without labels must not leave CITY's labels to be walked.
  host::DICGET(1);  // AGE has no value labels
  EXPECT_EQ(host::VLBLNG(), 0);
  host::VLBGDE();
  EXPECT_FALSE(host::VLBGNN(value, label, 10, length));
}

}  // namespace
