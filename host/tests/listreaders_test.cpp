// The variable-list readers over a small dictionary.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/session.h"
#include "host/tokens.h"

namespace {

using host::theWorkArea;

// Dictionary order (index: name):
//  1 AGE, 2 SEX (string 1), 3 NAME (string 20; 4 and 5 are its continuation entries),
//  6 TIME, 7 STATUS, 8 X1, 9 X2, 10 X3, 11 LONGVARI
enum : int32_t { AGE = 1, SEX = 2, NAME = 3, TIME = 6, STATUS = 7, X1 = 8, X2 = 9, X3 = 10, LONGV = 11 };

// Each test gets the same dictionary, and begin() turns a piece of command text into a current
// token, so a table row needs only its text and the results expected from it.
class ListReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::clearMessageLog();
    host::clearInternalNotes();
    host::activeFile().reset();
    // Width 0 makes a numeric variable, any other a string of that length. A string takes one
    // entry for every 8 characters begun, so NAME with 20 takes three (3, 4, 5) and TIME lands on
    // 6.
    auto add = [](const char* name, int32_t width) {
      host::Variable v;
      v.name = name;
      v.width = width;
      return host::activeFile().dict.add(v);
    };
    // The expected lists below are written with the enumerators, so a dictionary that numbers its
    // entries otherwise has to stop the test here.
    ASSERT_EQ(add("AGE", 0), AGE);
    ASSERT_EQ(add("SEX", 1), SEX);
    ASSERT_EQ(add("NAME", 20), NAME);
    ASSERT_EQ(add("TIME", 0), TIME);
    ASSERT_EQ(add("STATUS", 0), STATUS);
    ASSERT_EQ(add("X1", 0), X1);
    ASSERT_EQ(add("X2", 0), X2);
    ASSERT_EQ(add("X3", 0), X3);
    ASSERT_EQ(add("LONGVARI", 0), LONGV);
  }
  void TearDown() override {
    // Zero means that no stream was opened, as in the test on the implicit stream, which never
    // calls begin().
    if (stream_ != 0) host::SSDELS(theWorkArea(), stream_);
    host::endCommand();
    host::activeFile().reset();
    host::clearMessageLog();
    host::clearInternalNotes();
  }
  // Begins "CMD <text>" and makes its second token current on a new stream.
  void begin(const std::string& text) {
    // A test calls begin() once for each case, so the stream and command of the case before are
    // given up first. The log is cleared too, which lets messages() show this case alone.
    if (stream_ != 0) host::SSDELS(theWorkArea(), stream_);
    host::endCommand();
    host::clearMessageLog();
    host::CommandContext ctx;
    ctx.name = "CMD";
    ctx.lines.push_back({"CMD " + text, 1});
    host::beginCommand(std::move(ctx));
    int32_t status = 0;
    host::SSTACK(theWorkArea(), stream_, true, status);
    // The first call reads CMD and the second the first token of the text. With an empty text the
    // second call reaches the end of the command, which currentText() shows as <end>.
    host::SSNXT1(theWorkArea(), stream_);
    host::SSNXT1(theWorkArea(), stream_);
  }
  static std::vector<int32_t> messages() {
    std::vector<int32_t> n;
    for (const auto& m : host::messageLog()) n.push_back(m.number);
    return n;
  }
  // The end of the command gets a visible mark, so that an expected "<end>" cannot be mistaken for
  // a token with empty text.
  static std::string currentText() {
    return host::CMNSYM.tokclass == host::kTokEnd ? "<end>" : std::string(host::tokenText());
  }
  int32_t stream_ = 0;
};

// In mode 3 count may be larger than the number of stored variables, since it also counts those
// that found no room. messageToken matters only when a message is expected.
struct ListCase {
  const char* text;
  int32_t mode;
  int32_t room;
  bool numericOnly;
  std::vector<int32_t> stored;
  int32_t count;
  bool failure;
  std::vector<int32_t> messages;
  const char* messageToken;  // the token the first message names
  const char* after;         // the token left current
};

TEST_F(ListReadersTest, PRVRLTReadsNamesAndRanges) {
  // After a fault the reader passes on to the next delimiter or the end, so "AGE NOPE X1 / X2"
  // leaves "/". What was stored before the fault stays, but a range refused for its order or for a
  // string stores none of its own variables. When the room runs out inside a range, the part that
  // fits is kept: AGE TO TIME with room for 2 gives AGE and SEX. In mode 3, AGE TO TIME X1 counts
  // 4 + 1 = 5 and stores one.
  const ListCase cases[] = {
      // A range skips the continuation entries of a long string.
      {"AGE TO TIME / X1", 1, 10, false, {AGE, SEX, NAME, TIME}, 4, false, {}, "", "/"},
      {"x1 TO x3 WITH age", 1, 10, false, {X1, X2, X3}, 3, false, {}, "", "WITH"},
      {"x1 x2 AGE", 1, 10, false, {X1, X2, AGE}, 3, false, {}, "", "<end>"},
      {"TIME TO TIME", 1, 10, false, {TIME}, 1, false, {}, "", "<end>"},
      {"/ X1", 1, 10, false, {}, 0, false, {}, "", "/"},
      {"TIME TO AGE / X1", 1, 10, false, {}, 0, true, {652}, "AGE", "/"},
      {"AGE NOPE X1 / X2", 1, 10, false, {AGE}, 1, true, {651}, "NOPE", "/"},
      // A long name is refused, naming the variable its first 8 characters name (657).
      {"AGE LONGVARIABLE", 1, 10, false, {AGE}, 1, true, {657}, "LONGVARIABLE", "<end>"},
      {"AGE 5 X1", 1, 10, false, {AGE}, 1, true, {654}, "5", "<end>"},
      {"TO X1", 2, 10, false, {}, 0, true, {654}, "TO", "<end>"},
      {"AGE TO", 1, 10, false, {}, 0, true, {654}, "", "<end>"},
      {"AGE TO 'X1' WITH", 1, 10, false, {}, 0, true, {654}, "X1", "WITH"},
      // Room: modes 1 and 2 refuse, mode 3 counts the rest.
      {"AGE X1 X2 X3 / Y", 1, 2, false, {AGE, X1}, 2, true, {653}, "X2", "/"},
      {"AGE TO TIME", 2, 2, false, {AGE, SEX}, 2, true, {653}, "TIME", "<end>"},
      {"AGE X1 X2 X3 / Y", 3, 2, false, {AGE, X1}, 4, false, {}, "", "/"},
      {"AGE TO TIME X1", 3, 1, false, {AGE}, 5, false, {}, "", "<end>"},
      // Numeric-only lists refuse strings, also inside a range.
      {"AGE SEX", 1, 10, true, {AGE}, 1, true, {655}, "SEX", "<end>"},
      {"AGE TO TIME", 1, 10, true, {}, 0, true, {655}, "TIME", "<end>"},
      {"AGE SEX", 1, 10, false, {AGE, SEX}, 2, false, {}, "", "<end>"},
  };
  const int32_t delimiters[] = {host::kCodeSlash, host::kCodeWITH};
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.text);
    begin(c.text);
    // There are 12 slots while the largest room is 10, so a write past the room changes a -7 and
    // is seen below.
    std::vector<int32_t> vars(12, -7);
    int32_t count = -1;
    bool failure = false;
    host::PRVRLT(theWorkArea(), stream_, false, c.mode, delimiters, 2, vars.data(), c.room, count,
                 failure, c.numericOnly);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(messages(), c.messages);
    if (!c.messages.empty()) {
      EXPECT_EQ(host::messageLog()[0].token, c.messageToken);
    }
    EXPECT_EQ(currentText(), c.after);
    // Exactly the stored variables are written; never beyond the room.
    for (size_t k = 0; k < c.stored.size(); ++k) EXPECT_EQ(vars[k], c.stored[k]) << k;
    for (size_t k = c.stored.size(); k < vars.size(); ++k) EXPECT_EQ(vars[k], -7) << k;
    // Some cases that succeed come right after one that failed, so the error flag must not carry
    // over from one command to the next.
    EXPECT_EQ(host::CMNGLB.errflag, c.failure);
  }
}

TEST_F(ListReadersTest, PRKYVRPrefersKeywordsThenVariables) {
  // Keywords stand in fields of 8 characters padded with blanks, and a keyword's number is its
  // place: VARIABLE 1, STATUS 2, STRATUM 3, PRINT 4. Dropping a padding blank would shift all the
  // fields after it.
  const std::string table = "VARIABLESTATUS  STRATUM PRINT   ";
  // STRATA is not a shortening of STRATUM, so it needs an alias; it then reports STRATUM's number,
  // 3.
  const host::KeywordAlias aliases[] = {{"STRATUM", "STRATA"}};
  const int32_t coxDelims[] = {host::kCodeSlash, host::kCodeWITH, host::kCodeEQ};
  const int32_t kmDelims[] = {host::kCodeBY, host::kCodeSlash, host::kCodeEQ};
  // State 0 says that the command has ended, and state 3 that the list held more variables than
  // the room. Keyword 0 alone is ambiguous: with state 1 it means a word that is neither keyword
  // nor variable.
  struct KeyCase {
    const char* text;
    int32_t mode;
    const int32_t* delims;
    int32_t keyword;
    int32_t state;
    std::vector<int32_t> stored;
    bool failure;
    std::vector<int32_t> messages;
    const char* after;
  };
  // Where the reader stops on a list that is too long depends on the mode. Mode 1 leaves the first
  // variable without room current (X1 in "TIME X1 WITH X2"), while mode 3 reads on to the
  // delimiter. Neither sends a message; only state 3 tells the caller. A faulty list still reports
  // keyword 11, with failure set.
  const KeyCase cases[] = {
      // The keyword and its "=" are read past.
      {"STATUS = TIME(1)", 1, coxDelims, 2, 1, {}, false, {}, "TIME"},
      {"STATUS TIME", 1, coxDelims, 2, 1, {}, false, {}, "TIME"},
      // STATUS also names a variable: the keyword wins.
      {"STAT", 1, coxDelims, 2, 1, {}, false, {}, "<end>"},
      {"/ / PRINT", 1, coxDelims, 4, 1, {}, false, {}, "<end>"},
      {"STRATA = X1", 1, coxDelims, 3, 1, {}, false, {}, "X1"},
      {"", 1, coxDelims, 0, 0, {}, false, {}, "<end>"},
      {"/", 1, coxDelims, 0, 0, {}, false, {}, "<end>"},
      // A variable: its list is read with the room of 1.
      {"TIME WITH X1", 1, coxDelims, 11, 1, {TIME}, false, {}, "WITH"},
      {"TIME X1 WITH X2", 1, coxDelims, 11, 3, {TIME}, false, {}, "X1"},
      {"TIME BY X1", 3, kmDelims, 11, 1, {TIME}, false, {}, "BY"},
      {"AGE TO TIME BY X1", 3, kmDelims, 11, 3, {AGE}, false, {}, "BY"},
      {"TIME TO AGE BY X1", 3, kmDelims, 11, 1, {}, true, {652}, "BY"},
      // Neither: modes 1 and 2 report and pass over the subcommand, mode 3 leaves it.
      {"NONSENSE x y / PRINT", 1, coxDelims, 0, 1, {}, false, {18807}, "PRINT"},
      {"NONSENSE x y", 2, coxDelims, 0, 1, {}, false, {18807}, "<end>"},
      {"NONSENSE x y / PRINT", 3, kmDelims, 0, 1, {}, false, {}, "NONSENSE"},
      // A long word whose first 8 characters name a variable is read as a list, refused by 657.
      {"LONGVARIABLE / PRINT", 1, coxDelims, 11, 1, {}, true, {657}, "/"},
      {"LONGNOPEXYZ / PRINT", 1, coxDelims, 0, 1, {}, false, {18807}, "PRINT"},
      {"5 / PRINT", 2, coxDelims, 0, 1, {}, false, {18807}, "PRINT"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.text);
    begin(c.text);
    int32_t vars[3] = {-7, -7, -7};
    int32_t count = -1, keyword = -1, state = -1;
    // Failure starts as true and the numbers as -1, so a result the reader forgets to set fails
    // the comparison.
    bool failure = true;
    // The 4 is the number of keywords in the table, 11 the number reported for a variable list,
    // and 18807 the message for a word that is neither.
    host::PRKYVR(theWorkArea(), stream_, false, c.mode, c.delims, 3, vars, 1, count, failure,
                 table, 4, 11, keyword, state, 18807, aliases);
    EXPECT_EQ(keyword, c.keyword);
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(count, static_cast<int32_t>(c.stored.size()));
    for (size_t k = 0; k < c.stored.size(); ++k) EXPECT_EQ(vars[k], c.stored[k]);
    EXPECT_EQ(vars[1], -7);
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(messages(), c.messages);
    EXPECT_EQ(currentText(), c.after);
  }
}

TEST_F(ListReadersTest, PRKYVRMakesProgressOverRepeatedCalls) {
  // The caller's loop: every call moves on, and the end of the command ends it.
  begin("BAD1 / BAD2 = 1 / STATUS = X1 / TIME");
  const std::string table = "VARIABLESTATUS  ";
  const int32_t delims[] = {host::kCodeSlash, host::kCodeWITH, host::kCodeEQ};
  std::vector<int32_t> seen;
  // The bound makes a reader that stops moving on fail the comparison below instead of looping for
  // ever.
  for (int guard = 0; guard < 20; ++guard) {
    int32_t vars[1] = {0};
    int32_t count = 0, keyword = 0, state = 0;
    bool failure = false;
    host::PRKYVR(theWorkArea(), stream_, false, 1, delims, 3, vars, 1, count, failure, table, 2, 1,
                 keyword, state, 18807);
    // The loop must end on state, not on keyword, because BAD1 and BAD2 also give keyword 0.
    if (state == 0) break;
    seen.push_back(keyword);
    // Without this step the next call would take X1 for a variable list and add another 1 to seen.
    if (keyword == 2) host::SSNXT1(theWorkArea(), stream_);  // the handler reads X1
  }
  // The final 1 comes from TIME: a bare variable list is given the same number as VARIABLE here,
  // so a caller can handle both in one place.
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 0, 2, 1}));
  EXPECT_EQ(messages(), (std::vector<int32_t>{18807, 18807}));
}

TEST_F(ListReadersTest, PRKYVROnTheImplicitStream) {
  host::endCommand();
  host::CommandContext ctx;
  ctx.name = "LOGISTIC";
  ctx.lines.push_back({"LOGISTIC REGRESSION y WITH x1", 1});
  host::beginCommand(std::move(ctx));
  // One call already makes REGRESSION current, unlike a new stream in begin(), where the first
  // call gives the command name. The second call then reaches y.
  host::SSNXT2(theWorkArea());
  EXPECT_TRUE(host::QEQUAL("REG"));
  host::SSNXT2(theWorkArea());
  const std::string table = "VARIABLECATEGORI";
  const int32_t delims[] = {host::kCodeSlash, host::kCodeWITH, host::kCodeEQ};
  int32_t implicit = 0, vars[1] = {0}, count = 0, keyword = 0, state = 0;
  bool failure = false;
  // Y must be in the dictionary before the reader looks it up. It follows LONGVARI at 11 and so
  // becomes 12, the value expected below.
  host::activeFile().dict.add([] {
    host::Variable v;
    v.name = "Y";
    return v;
  }());
  host::PRKYVR(theWorkArea(), implicit, true, 2, delims, 3, vars, 1, count, failure, table, 2, 1,
               keyword, state, 18501);
  EXPECT_EQ(keyword, 1);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(vars[0], 12);
  EXPECT_EQ(host::CMNSYM.tokcode, host::kCodeWITH);
}

TEST_F(ListReadersTest, PRUVLGivesAHostBlock) {
  const int32_t delims[] = {host::kCodeSlash};
  host::WorkArea& wa = theWorkArea();
  // Compared again at the end: two blocks are given and released in between, and the fault must
  // add none.
  const int64_t before = wa.liveBlocks(host::kLevelHostMemory);

  begin("AGE TO TIME X1 X2 / PRINT");
  int32_t list = 0, count = 0;
  bool failure = true;
  // The block's index comes back twice, as the return value and in list, and the two must agree.
  host::Idx4 got = host::PRUVL(wa, stream_, false, 1, delims, 1, list, count, failure);
  EXPECT_FALSE(failure);
  ASSERT_NE(list, 0);
  EXPECT_EQ(got.v, list);
  ASSERT_EQ(count, 6);
  const int32_t expected[] = {AGE, SEX, NAME, TIME, X1, X2};
  // The index counts 4-byte elements, so the variable at place k is at list + k. Entries 4 and 5
  // are passed over here as well, which makes the count 6.
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(wa.i32(host::Idx4{list + k}), expected[k]);
  const host::BlockInfo* info = wa.blockAt(host::to8(host::Idx4{list}));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->level, host::kLevelHostMemory);
  EXPECT_EQ(currentText(), "/");
  // The block belongs to the caller, who has to release it at the level it was allocated on.
  EXPECT_TRUE(wa.release(host::to8(host::Idx4{list}), host::kLevelHostMemory, "test"));

  // An empty list still gets its own block.
  begin("/ PRINT");
  // A count of 0 therefore does not mean that there is nothing to release.
  host::PRUVL(wa, stream_, false, 1, delims, 1, list, count, failure);
  EXPECT_FALSE(failure);
  EXPECT_NE(list, 0);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(wa.release(host::to8(host::Idx4{list}), host::kLevelHostMemory, "test"));

  // A fault gives no block: the caller returns without giving one back.
  begin("AGE NOPE / PRINT");
  // PRVRLT keeps AGE and a count of 1 for the same fault, but here both results are 0. The
  // variable list still holds the index of the block just released, so the reader has to overwrite
  // it.
  host::PRUVL(wa, stream_, false, 1, delims, 1, list, count, failure);
  EXPECT_TRUE(failure);
  EXPECT_EQ(list, 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(messages(), std::vector<int32_t>{651});
  EXPECT_EQ(wa.liveBlocks(host::kLevelHostMemory), before);
}

// A name of more than 8 characters gets a message naming the variable it was cut to (a CSV
// column "pat.karno" is the variable PAT.KARN), or saying that there is none.
TEST_F(ListReadersTest, LongNamesAreNamedInTheMessage) {
  const int32_t delimiters[] = {host::kCodeSlash};
  // Both cases send 657 and differ only in the text. The typed name is shown in capitals, and
  // AGEXYZWVU, with 9 characters, loses just its last one.
  const std::pair<const char*, const char*> cases[] = {
      {"longvariable", "LONGVARIABLE cut to 8 is the variable LONGVARI."},
      {"AGE agexyzwvu", "AGEXYZWVU cut to 8, AGEXYZWV, is not a variable either."},
  };
  for (const auto& [text, says] : cases) {
    SCOPED_TRACE(text);
    begin(text);
    int32_t vars[4] = {};
    int32_t count = 0;
    bool failure = false;
    host::PRVRLT(theWorkArea(), stream_, false, 1, delimiters, 1, vars, 4, count, failure, false);
    EXPECT_TRUE(failure);
    ASSERT_EQ(messages(), std::vector<int32_t>{657});
    EXPECT_NE(host::messageLog()[0].text.find(says), std::string::npos) << host::messageLog()[0].text;
  }
}

TEST_F(ListReadersTest, UTRNGEReadsAValueRange) {
  struct RangeCase {
    const char* text;
    double min;
    double max;
    int32_t status;
    const char* after;
  };
  // Status 2 is a complete range with its limits in the wrong order: both values are stored and
  // the closing parenthesis is passed. Status 1 is a fault of form, and the token where reading
  // stopped stays current, as the 5 in "(1,3,5)". The comma may be left out, and an open end
  // becomes -DBL_MAX or DBL_MAX.
  const RangeCase cases[] = {
      {"(1,3) X", 1, 3, 0, "X"},
      {"(1 3)", 1, 3, 0, "<end>"},
      {"(-2, -1) / Y", -2, -1, 0, "/"},
      {"(LO, 5)", -DBL_MAX, 5, 0, "<end>"},
      {"(lowest 5)", -DBL_MAX, 5, 0, "<end>"},
      {"(2 HIGHEST)", 2, DBL_MAX, 0, "<end>"},
      {"(HI,HI)", DBL_MAX, DBL_MAX, 0, "<end>"},
      {"(3,1) X", 3, 1, 2, "X"},
      {"(1) X", 1, 0, 1, ")"},
      {"1,3", 0, 0, 1, "1"},
      {"(A,3)", 0, 0, 1, "A"},
      {"(1,3", 1, 3, 1, "<end>"},
      {"(1,3,5)", 1, 3, 1, "5"},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.text);
    begin(c.text);
    double lo = -1, hi = -1;
    int32_t status = -1;
    host::UTRNGE(theWorkArea(), lo, hi, status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(currentText(), c.after);
    // With status 1 a 0 in the table means that the limit is not checked. For "(1) X" the minimum
    // must be 1, while the maximum may be anything.
    if (c.status != 1 || c.min != 0) {
      EXPECT_EQ(lo, c.min);
    }
    if (c.status != 1 || c.max != 0) {
      EXPECT_EQ(hi, c.max);
    }
    // The reader reports a fault through status alone, so a message to the user is left to its
    // caller.
    EXPECT_TRUE(host::messageLog().empty());
  }
}

}  // namespace
