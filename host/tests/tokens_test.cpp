// The scanner, the token streams and keyword matching.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/errors.h"
#include "host/session.h"
#include "host/tokens.h"

namespace {

using host::theWorkArea;

// What the current token blocks hold.
struct Seen {
  // Class numbers as the scan table uses them: 2 for words and symbols, 3 for numbers, 4 for
  // strings; the end of the command is class 1.
  int32_t cls;
  // Tells reserved words and symbols apart within class 2, so LT and "<" share code 1. Plain
  // names, numbers and strings carry 0.
  int32_t code;
  std::string text;
  double value;
  // Compares value with plain ==, so a token that is read again must give the same double. The
  // scan table goes field by field instead and allows for rounding.
  bool operator==(const Seen&) const = default;
};

// Lets a failed EXPECT_EQ on two Seen values print their fields. It has to stand in the namespace
// of Seen to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{" << s.cls << "," << s.code << ",\"" << s.text << "\"," << s.value << "}";
}

// Copies the text out of the shared blocks, because the next read overwrites them; tokens
// collected in a vector would otherwise change under the test.
Seen current() {
  return {host::CMNSYM.tokclass, host::CMNSYM.tokcode, std::string(host::tokenText()),
          host::CMNSYM.tokval};
}

class TokensTest : public ::testing::Test {
 protected:
  // Log and notes outlive a single test, and the tests below check exact sizes and indexes, so
  // both must start empty.
  void SetUp() override {
    host::clearMessageLog();
    host::clearInternalNotes();
  }
  void TearDown() override {
    // Comes before the clearing, because ending a command can itself leave a note, as it does in a
    // debug build when a stream is still open.
    host::endCommand();
    host::clearMessageLog();
    host::clearInternalNotes();
  }
  // Begins a command over the lines, numbered from firstLine.
  static void begin(const std::vector<std::string>& lines, int32_t firstLine = 1) {
    host::CommandContext ctx;
    ctx.name = "TESTCMD";
    ctx.file = "test.vk";
    for (size_t k = 0; k < lines.size(); ++k)
      ctx.lines.push_back({lines[k], firstLine + static_cast<int32_t>(k)});
    host::beginCommand(std::move(ctx));
  }
  // Every token after the command word, read on a new stream.
  static std::vector<Seen> tokensAfterCommandWord(const std::string& text) {
    // The added word takes the place where "-" belongs to the word, so the text under test is
    // scanned by the ordinary rules. It also moves every column of the text by 4.
    begin({"CMD " + text});
    // Starts at -1 so that the check for 0 shows that SSTACK really stored a status.
    int32_t s = 0, status = -1;
    host::SSTACK(theWorkArea(), s, true, status);
    EXPECT_EQ(status, 0);
    // Reads CMD itself, which is dropped.
    host::SSNXT1(theWorkArea(), s);
    std::vector<Seen> out;
    // The bound ends the loop if the end token should fail to appear. A text may therefore hold at
    // most 100 tokens.
    for (int guard = 0; guard < 100; ++guard) {
      host::SSNXT1(theWorkArea(), s);
      if (host::CMNSYM.tokclass == host::kTokEnd) break;
      out.push_back(current());
    }
    // Released here because a stream still open at endCommand leaves a note in a debug build.
    host::SSDELS(theWorkArea(), s);
    return out;
  }
};

// One text and the tokens it must give, without the command word and without the end token.
struct ScanCase {
  std::string input;
  std::vector<Seen> expected;
};

// Values are the decimal numbers as written.
const std::vector<ScanCase> kScanCases = {
    {"-1", {{3, 0, "-1", -1.0}}},
    {".05", {{3, 0, ".05", 0.05}}},
    {"-.5", {{3, 0, "-.5", -0.5}}},
    {"+2", {{3, 0, "+2", 2.0}}},
    {"1E-5", {{3, 0, "1E-5", 1e-5}}},
    {"2.5e+3", {{3, 0, "2.5E+3", 2500.0}}},
    {"12.", {{3, 0, "12.", 12.0}}},
    {"(1,3)", {{2, 13, "(", 0}, {3, 0, "1", 1}, {3, 0, "3", 3}, {2, 14, ")", 0}}},
    {"a*b", {{2, 0, "A", 0}, {2, 10, "*", 0}, {2, 0, "B", 0}}},
    {"'it''s'", {{4, 0, "it's", 0}}},
    {"\"say \"\"hi\"\"\"", {{4, 0, "say \"hi\"", 0}}},
    {"'a, b'", {{4, 0, "a, b", 0}}},
    {"\"don't\"", {{4, 0, "don't", 0}}},
    {"''", {{4, 0, "", 0}}},
    // Outside the command word "-" is a symbol.
    {"K-M", {{2, 0, "K", 0}, {2, 9, "-", 0}, {2, 0, "M", 0}}},
    // A sign directly before a digit joins the number, even after an operand.
    {"a-1", {{2, 0, "A", 0}, {3, 0, "-1", -1}}},
    {"a - 1", {{2, 0, "A", 0}, {2, 9, "-", 0}, {3, 0, "1", 1}}},
    {"<=", {{2, 4, "<=", 0}}},
    {">=", {{2, 5, ">=", 0}}},
    {"~=", {{2, 6, "~=", 0}}},
    {"<>", {{2, 6, "<>", 0}}},
    {"< > = ~", {{2, 1, "<", 0}, {2, 2, ">", 0}, {2, 3, "=", 0}, {2, 17, "~", 0}}},
    {"+ / & |", {{2, 8, "+", 0}, {2, 11, "/", 0}, {2, 15, "&", 0}, {2, 16, "|", 0}}},
    {"lt Gt EQ le ge ne", {{2, 1, "LT", 0}, {2, 2, "GT", 0}, {2, 3, "EQ", 0}, {2, 4, "LE", 0},
                           {2, 5, "GE", 0}, {2, 6, "NE", 0}}},
    {"to with by all and or not", {{2, 30, "TO", 0}, {2, 31, "WITH", 0}, {2, 34, "BY", 0},
                                   {2, 35, "ALL", 0}, {2, 36, "AND", 0}, {2, 37, "OR", 0},
                                   {2, 38, "NOT", 0}}},
    // Words that merely begin with a reserved word are plain names.
    {"TOTAL WITHIN", {{2, 0, "TOTAL", 0}, {2, 0, "WITHIN", 0}}},
    {"CATEGORICAL polynomial", {{2, 0, "CATEGORICAL", 0}, {2, 0, "POLYNOMIAL", 0}}},
    {"x.1 @a #b $c v_2", {{2, 0, "X.1", 0}, {2, 0, "@A", 0}, {2, 0, "#B", 0}, {2, 0, "$C", 0},
                          {2, 0, "V_2", 0}}},
    {"a\tb,,c", {{2, 0, "A", 0}, {2, 0, "B", 0}, {2, 0, "C", 0}}},
    // A number ends where its digits do; "E" without digits begins a name.
    {"12abc 1e", {{3, 0, "12", 12}, {2, 0, "ABC", 0}, {3, 0, "1", 1}, {2, 0, "E", 0}}},
    {"1.5.3", {{3, 0, "1.5", 1.5}, {3, 0, ".3", 0.3}}},
};

TEST_F(TokensTest, ScansEachFormIntoClassCodeTextAndValue) {
  for (const ScanCase& c : kScanCases) {
    SCOPED_TRACE(c.input);
    std::vector<Seen> got = tokensAfterCommandWord(c.input);
    // Must be an ASSERT: the loop below indexes both vectors by the size of one.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].cls, c.expected[k].cls) << k;
      EXPECT_EQ(got[k].code, c.expected[k].code) << k;
      EXPECT_EQ(got[k].text, c.expected[k].text) << k;
      EXPECT_DOUBLE_EQ(got[k].value, c.expected[k].value) << k;
    }
    EXPECT_TRUE(host::messageLog().empty());
    // Ends the command before the next case begins its own. After the last case TearDown calls
    // endCommand once more, with no command open.
    host::endCommand();
  }
}

TEST_F(TokensTest, CommandWordKeepsLettersDigitsAndHyphens) {
  std::vector<host::ScanDiagnostic> diags;
  // Columns count from 1, so the two leading blanks put K-M at column 3. BY is recognised after
  // the command word and carries its reserved code.
  auto toks = host::tokenize({{"  k-m time BY group", 1}}, diags);
  ASSERT_EQ(toks.size(), 4u);
  EXPECT_EQ(toks[0].text, "K-M");
  EXPECT_EQ(toks[0].tokclass, host::kTokWord);
  EXPECT_EQ(toks[0].code, host::kCodeName);
  EXPECT_EQ(toks[0].column, 3);
  EXPECT_EQ(toks[2].code, host::kCodeBY);
  // Without the command-word rule the same text is three tokens at the start.
  auto plain = host::tokenize({{"k-m", 1}}, diags, false);
  EXPECT_EQ(plain.size(), 3u);
  EXPECT_TRUE(diags.empty());
}

TEST_F(TokensTest, TokensKnowTheirLineAndColumn) {
  std::vector<host::ScanDiagnostic> diags;
  auto toks = host::tokenize({{"CMD a", 10}, {"", 11}, {"   b 'x y'  <=", 12}}, diags);
  ASSERT_EQ(toks.size(), 5u);
  EXPECT_EQ(toks[1].line, 10);
  EXPECT_EQ(toks[1].column, 5);
  EXPECT_EQ(toks[2].line, 12);
  EXPECT_EQ(toks[2].column, 4);
  // A string is placed at its opening quote, while its text leaves the quotes out.
  EXPECT_EQ(toks[3].column, 6);
  EXPECT_EQ(toks[3].text, "x y");
  EXPECT_EQ(toks[4].column, 13);
}

TEST_F(TokensTest, CurrentTokenBlocksAndPosition) {
  begin({"CMD  Alpha 'Mixed Case'", "  -2.5"}, 7);
  int32_t s = 0, status = 0;
  host::SSTACK(theWorkArea(), s, true, status);
  host::SSNXT1(theWorkArea(), s);
  EXPECT_EQ(host::CMNSYM.tokpos, 1);
  EXPECT_EQ(current().text, "CMD");
  host::SSNXT1(theWorkArea(), s);
  // tokpos counts tokens from 1 with the command word as the first; it is not a column.
  EXPECT_EQ(host::CMNSYM.tokpos, 2);
  EXPECT_EQ(host::CMNSYM.toklen, 5);
  // toktext is a fixed field padded with blanks, so the test takes an explicit length instead of
  // relying on a terminator. Offsets 250 to 254 are checked as well, to show that the padding
  // reaches that far.
  EXPECT_EQ(std::string(host::CMASYM.toktext, 8), "ALPHA   ");
  EXPECT_EQ(std::string(host::CMASYM.toktext + 250, 5), "     ");
  host::TokenPlace place = host::currentTokenPlace();
  EXPECT_TRUE(place.valid);
  EXPECT_FALSE(place.atEnd);
  EXPECT_EQ(place.line, 7);
  EXPECT_EQ(place.column, 6);
  host::SSNXT1(theWorkArea(), s);
  // Names are turned to upper case, but a quoted string keeps its case.
  EXPECT_EQ(std::string(host::CMASYM.toktext, 12), "Mixed Case  ");
  host::SSNXT1(theWorkArea(), s);
  EXPECT_EQ(host::CMNSYM.tokpos, 4);
  EXPECT_EQ(host::CMNSYM.tokval, -2.5);
  EXPECT_EQ(host::currentTokenPlace().line, 8);
  EXPECT_EQ(host::currentTokenPlace().column, 3);
  // The end repeats as class 1 with a blank text.
  for (int k = 0; k < 3; ++k) {
    // Four tokens were read, so the end has position 5, and further reads stay there instead of
    // counting on.
    host::SSNXT1(theWorkArea(), s);
    EXPECT_EQ(host::CMNSYM.tokclass, host::kTokEnd);
    EXPECT_EQ(host::CMNSYM.tokpos, 5);
    EXPECT_EQ(host::CMNSYM.toklen, 0);
    EXPECT_EQ(host::CMASYM.toktext[0], ' ');
    EXPECT_TRUE(host::currentTokenPlace().atEnd);
  }
  host::SSDELS(theWorkArea(), s);
}

TEST_F(TokensTest, ImplicitStreamStartsAfterTheCommandWord) {
  begin({"LOGISTIC REGRESSION VARIABLES = y"});
  // SSNXT2 takes no handle. It reads the command's implicit stream, whose first read gives the
  // second word.
  host::SSNXT2(theWorkArea());
  EXPECT_EQ(current().text, "REGRESSION");
  EXPECT_EQ(host::CMNSYM.tokpos, 2);
  host::SSNXT2(theWorkArea());
  EXPECT_EQ(current().text, "VARIABLES");
  // Cell 0 names the same stream for the other services.
  int32_t implicit = 0;
  // Handle 0 goes on where SSNXT2 stopped, at "=", since both move the same position.
  host::SSNXT1(theWorkArea(), implicit);
  EXPECT_EQ(host::CMNSYM.tokcode, host::kCodeEQ);
  EXPECT_EQ(host::currentStream(), 0);
  // A stacked stream has its own position.
  int32_t s = 0, status = 0;
  host::SSTACK(theWorkArea(), s, true, status);
  EXPECT_NE(s, 0);
  // The new stream begins at the command word, although the implicit one has already passed "=".
  host::SSNXT1(theWorkArea(), s);
  EXPECT_EQ(current().text, "LOGISTIC");
  EXPECT_EQ(host::currentStream(), s);
  // The implicit stream kept its place while the other was read, so Y follows "=".
  host::SSNXT2(theWorkArea());
  EXPECT_EQ(current().text, "Y");
  host::SSDELS(theWorkArea(), s);
}

TEST_F(TokensTest, SetPointAndDirectReReadsGiveIdenticalTokens) {
  begin({"HILOG a b (1 2) / DESIGN = a*b 'q''x' -3E2", "  c TO d"});
  int32_t s = 0, status = 0;
  host::SSTACK(theWorkArea(), s, true, status);
  std::vector<Seen> first;
  std::vector<int32_t> positions;
  // A do loop, so that the end token is recorded too. The 18 tokens of this command give 19
  // entries.
  do {
    host::SSNXT1(theWorkArea(), s);
    first.push_back(current());
    positions.push_back(host::CMNSYM.tokpos);
  } while (host::CMNSYM.tokclass != host::kTokEnd);
  const int32_t n = static_cast<int32_t>(first.size());  // tokens and the end
  for (int32_t p = 1; p <= n; ++p) EXPECT_EQ(positions[p - 1], p);
  // The second round starts with a jump from the front back to the end, so set points are tried in
  // both directions.
  for (int round = 0; round < 2; ++round) {
    for (int32_t p = n; p >= 1; --p) {
      SCOPED_TRACE(p);
      // A set point names the last token taken as read: p - 1 makes the next read give token p,
      // and 0 stands before the command word.
      host::SSETPT(theWorkArea(), s, p - 1);
      host::SSNXT1(theWorkArea(), s);
      EXPECT_EQ(current(), first[p - 1]);
      EXPECT_EQ(host::CMNSYM.tokpos, p);
      // Reads token p directly and also leaves the stream there, so the read after it gives p + 1.
      host::SSDIRS(theWorkArea(), s, p);
      EXPECT_EQ(current(), first[p - 1]);
      EXPECT_EQ(host::CMNSYM.tokpos, p);
      host::SSNXT1(theWorkArea(), s);
      // first counts from 0, so first[p] is token p + 1. At p = 19 the index is held at 18,
      // because the end repeats.
      EXPECT_EQ(current(), first[std::min(p, n - 1)]);
    }
  }
  host::SSDELS(theWorkArea(), s);
  // Releasing the same handle again must leave no note, which the next line checks.
  host::SSDELS(theWorkArea(), s);  // harmless twice
  EXPECT_TRUE(host::internalNotes().empty());
}

TEST_F(TokensTest, ScanFaultsAreReportedOnceWhenReached) {
  begin({"CMD a ? b 'open", "  1E400 -2e301 c"}, 3);
  int32_t s = 0, status = 0;
  host::SSTACK(theWorkArea(), s, true, status);
  host::SSNXT1(theWorkArea(), s);
  host::SSNXT1(theWorkArea(), s);  // A
  // The "?" already lies ahead in the text, but nothing is logged until the read that passes it.
  EXPECT_TRUE(host::messageLog().empty());
  host::SSNXT1(theWorkArea(), s);  // B, after the stray "?"
  EXPECT_EQ(current().text, "B");
  ASSERT_EQ(host::messageLog().size(), 1u);
  const host::MessageRecord& stray = host::messageLog()[0];
  EXPECT_EQ(stray.number, 602);
  EXPECT_EQ(stray.severity, 2);
  EXPECT_EQ(stray.line, 3);
  EXPECT_EQ(stray.column, 7);
  EXPECT_EQ(stray.token, "?");
  // The severity 2 message leaves errflag unset; the severity 3 message for the string sets it.
  EXPECT_FALSE(host::CMNGLB.errflag);

  host::SSNXT1(theWorkArea(), s);  // the unclosed string
  EXPECT_EQ(current(), (Seen{4, 0, "open", 0}));
  ASSERT_EQ(host::messageLog().size(), 2u);
  EXPECT_EQ(host::messageLog()[1].number, 601);
  EXPECT_EQ(host::messageLog()[1].severity, 3);
  EXPECT_EQ(host::messageLog()[1].line, 3);
  EXPECT_EQ(host::messageLog()[1].column, 11);
  EXPECT_TRUE(host::CMNGLB.errflag);

  host::SSNXT1(theWorkArea(), s);
  // Numbers out of range are held at 1e300 with their sign. -2e301 would fit in a double, so the
  // limit is the scanner's own and not that of the type.
  EXPECT_EQ(host::CMNSYM.tokval, 1.0e300);
  host::SSNXT1(theWorkArea(), s);
  EXPECT_EQ(host::CMNSYM.tokval, -1.0e300);
  ASSERT_EQ(host::messageLog().size(), 4u);
  EXPECT_EQ(host::messageLog()[2].number, 603);
  EXPECT_EQ(host::messageLog()[2].token, "1E400");
  EXPECT_EQ(host::messageLog()[2].line, 4);
  EXPECT_EQ(host::messageLog()[3].token, "-2E301");

  // Reading the command again reports nothing new.
  host::SSETPT(theWorkArea(), s, 0);
  // Nine reads cover all seven tokens and the end twice, so each fault is passed again and the log
  // must stay at four.
  for (int k = 0; k < 9; ++k) host::SSNXT1(theWorkArea(), s);
  EXPECT_EQ(host::messageLog().size(), 4u);
  host::SSDELS(theWorkArea(), s);
}

TEST_F(TokensTest, StrayCharacterAfterTheLastTokenIsReportedAtTheEnd) {
  // No token follows the ";", so its message waits for the read that gives the end.
  begin({"CMD a ;"});
  host::SSNXT2(theWorkArea());
  EXPECT_TRUE(host::messageLog().empty());
  host::SSNXT2(theWorkArea());
  EXPECT_EQ(host::CMNSYM.tokclass, host::kTokEnd);
  ASSERT_EQ(host::messageLog().size(), 1u);
  EXPECT_EQ(host::messageLog()[0].number, 602);
  EXPECT_EQ(host::messageLog()[0].column, 7);
}

TEST_F(TokensTest, TokenizeHandsDiagnosticsToTheCaller) {
  std::vector<host::ScanDiagnostic> diags;
  auto toks = host::tokenize({{"SET x = 'abc", 5}, {"y ; 1E999", 6}}, diags);
  ASSERT_EQ(toks.size(), 6u);
  ASSERT_EQ(diags.size(), 3u);
  EXPECT_EQ(diags[0].number, 601);
  // Token indexes count from 0 here: SET, X and "=" come first, so the string is number 3.
  EXPECT_EQ(diags[0].tokenIndex, 3);
  EXPECT_EQ(diags[1].number, 602);
  EXPECT_EQ(diags[1].line, 6);
  EXPECT_EQ(diags[1].column, 3);
  // A stray character produces no token and carries the index of the one after it: y is 4, so ";"
  // gets 5, that of 1E999.
  EXPECT_EQ(diags[1].tokenIndex, 5);
  EXPECT_EQ(diags[2].number, 603);
  // tokenize only fills the list; the message log is written when a stream reads the tokens.
  EXPECT_TRUE(host::messageLog().empty());
}

TEST_F(TokensTest, ErrorWithTokenContextNamesTheCurrentToken) {
  begin({"CMD first", "   second"}, 20);
  int32_t s = 0, status = 0;
  host::SSTACK(theWorkArea(), s, true, status);
  for (int k = 0; k < 3; ++k) host::SSNXT1(theWorkArea(), s);
  host::ERROR(654, 3, 3);
  host::SSNXT1(theWorkArea(), s);
  host::ERROR(654, 3, 3);
  ASSERT_EQ(host::messageLog().size(), 2u);
  EXPECT_EQ(host::messageLog()[0].line, 21);
  EXPECT_EQ(host::messageLog()[0].column, 4);
  EXPECT_EQ(host::messageLog()[0].token, "SECOND");
  EXPECT_EQ(host::messageLog()[1].line, 0);  // at the end of the command
  host::SSDELS(theWorkArea(), s);
}

TEST_F(TokensTest, StreamsEndWithTheirCommand) {
  begin({"CMD a b"});
  int32_t s = 0, status = 0;
  host::SSTACK(theWorkArea(), s, true, status);
  host::SSNXT1(theWorkArea(), s);
  host::endCommand();  // the stream was never released
#ifdef VELK_DEBUG
  // The note about open streams is checked in debug builds alone.
  ASSERT_EQ(host::internalNotes().size(), 1u);
  EXPECT_NE(host::internalNotes()[0].find("token streams"), std::string::npos);
#endif
  EXPECT_FALSE(host::currentTokenPlace().valid);
  // Cleared so that the count of one further down belongs to the stale handle alone.
  host::clearInternalNotes();

  // A handle of the last command names nothing now: the end of the command, and a note.
  begin({"CMD c"});
  // s still holds the number from the ended command. The read must not fall through to a stream of
  // the new command, which would give CMD.
  host::SSNXT1(theWorkArea(), s);
  EXPECT_EQ(host::CMNSYM.tokclass, host::kTokEnd);
  ASSERT_EQ(host::internalNotes().size(), 1u);
  EXPECT_NE(host::internalNotes()[0].find("952"), std::string::npos);
  host::SSDELS(theWorkArea(), s);
  host::clearInternalNotes();
}

TEST_F(TokensTest, OpeningAStreamCanBeMadeToFail) {
  begin({"CMD a"});
  // The refusal covers one open: the first SSTACK reports status 1, and the second succeeds with
  // the same arguments.
  host::test::failNextStreamOpen();
  int32_t s = 5, status = 0;
  host::SSTACK(theWorkArea(), s, true, status);
  EXPECT_EQ(status, 1);
  host::SSTACK(theWorkArea(), s, true, status);
  EXPECT_EQ(status, 0);
  host::SSDELS(theWorkArea(), s);
}

// ---- Keyword matching ----

std::string stems(std::initializer_list<const char*> words) {
  std::string t;
  for (const char* w : words) {
    std::string s(w);
    // Pads a short word with blanks and would cut a longer one at 8. The table has no separators:
    // entry k starts at offset 8 * (k - 1), so nine stems take 72 characters.
    s.resize(8, ' ');
    t += s;
  }
  return t;
}

// expected is the 1-based place of the stem in the table, or 0 for no match.
struct MatchCase {
  const char* token;
  int32_t expected;
  bool withAlias;
};

TEST_F(TokensTest, KeywordTableMatching) {
  // The cases show the rules. Three letters are enough to shorten a stem: VAR gives 1, VA gives 0.
  // Shorter stems such as CI must match whole. Letters after the eighth are ignored once all eight
  // agree, so CATEGORICAL gives 2, but CATEGORY differs at the eighth letter and gives 0. PRI fits
  // both PRINT and PRINTX, and the earlier entry, 7, wins.
  const std::string table =
      stems({"VARIABLE", "CATEGORI", "STRATUM", "CI", "SE", "STATUS", "PRINT", "PRINTX",
             "POLYNOMI"});
  // Gives STRATA the index of STRATUM, which is 3. Without it the sixth letter differs and nothing
  // matches; STRATAS stays unmatched even with it.
  const host::KeywordAlias aliases[] = {{"STRATUM", "STRATA"}};
  const MatchCase cases[] = {
      {"VAR", 1, false},          {"VARIABLES", 1, false},   {"variab", 1, false},
      {"VAR     ", 1, false},     {"VA", 0, false},          {"V", 0, false},
      {"VARX", 0, false},         {"CATEGORICAL", 2, false}, {"CATEGORY", 0, false},
      {"POLYNOMIAL", 9, false},   {"POLYNOMIALS", 9, false}, {"CI", 4, false},
      {"C", 0, false},            {"CIX", 0, false},         {"SE", 5, false},
      {"S", 0, false},            {"ST", 0, false},          {"STR", 3, false},
      {"STRAT", 3, false},        {"STRATUM", 3, false},     {"STRATA", 0, false},
      {"STRATA", 3, true},        {"STRATAS", 0, true},      {"STRA", 3, true},
      {"STA", 6, true},           {"PRI", 7, false},         {"PRINTX", 8, false},
      {"", 0, false},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.token);
    // Starts at -1, a value that no case expects, so a miss must store its 0.
    int32_t index = -1;
    if (c.withAlias)
      host::QABMCH(c.token, table, 9, index, aliases);
    else
      host::QABMCH(c.token, table, 9, index);
    EXPECT_EQ(index, c.expected);
  }
  // Only n stems are searched.
  int32_t index = -1;
  // PRINTX is entry 8 and lies outside the search. PRINT, entry 7, does not match because the
  // token is longer than the stem.
  host::QABMCH("PRINTX", table, 7, index);
  EXPECT_EQ(index, 0);
  host::QABMCH("POLY", table, 8, index);
  EXPECT_EQ(index, 0);
}

TEST_F(TokensTest, ExactAndThreeLetterMatchesOnTheCurrentToken) {
  begin({"CMD EVENT events P FREQUENCY FR 'EVENT' ="});
  int32_t s = 0, status = 0;
  host::SSTACK(theWorkArea(), s, true, status);
  host::SSNXT1(theWorkArea(), s);
  host::SSNXT1(theWorkArea(), s);  // EVENT
  EXPECT_TRUE(host::QABEQL("EVENT"));
  EXPECT_TRUE(host::QABEQL("EVENT   "));
  // QABEQL takes no abbreviation in either direction; trailing blanks in its argument do not
  // count.
  EXPECT_FALSE(host::QABEQL("EVEN"));
  EXPECT_FALSE(host::QABEQL("EVENTS"));
  // QEQUAL looks at the first three characters, so EVE is enough for EVENT. Shorter tokens count
  // as padded: P equals "P" and "P  ", while FR is not FRE.
  EXPECT_TRUE(host::QEQUAL("EVE"));
  host::SSNXT1(theWorkArea(), s);  // EVENTS
  EXPECT_FALSE(host::QABEQL("EVENT"));
  host::SSNXT1(theWorkArea(), s);  // P
  EXPECT_TRUE(host::QEQUAL("P  "));
  EXPECT_TRUE(host::QEQUAL("P"));
  EXPECT_FALSE(host::QEQUAL("PRI"));
  host::SSNXT1(theWorkArea(), s);  // FREQUENCY
  EXPECT_TRUE(host::QEQUAL("FRE"));
  host::SSNXT1(theWorkArea(), s);  // FR
  EXPECT_FALSE(host::QEQUAL("FRE"));
  EXPECT_TRUE(host::QEQUAL("FR "));
  // The text equals that of the keyword, so it is the token class that makes both matches fail.
  host::SSNXT1(theWorkArea(), s);  // a string is no keyword
  EXPECT_FALSE(host::QABEQL("EVENT"));
  EXPECT_FALSE(host::QEQUAL("EVE"));
  host::SSNXT1(theWorkArea(), s);
  // A symbol is compared by its text just as a word is.
  EXPECT_TRUE(host::QABEQL("="));
  host::SSDELS(theWorkArea(), s);
}

TEST_F(TokensTest, NameListsAndComparisons) {
  const std::string names = stems({"HAIR", "EYE", "HAIRCOLO"});
  int32_t index = -1;
  EXPECT_TRUE(host::QMTQI8("EYE", names, 3, index));
  EXPECT_EQ(index, 2);
  // Cut to 8 characters the name is HAIRCOLO, entry 3. HAIR, entry 1, does not match it, since
  // names must agree in full.
  EXPECT_TRUE(host::QMTQI8("HAIRCOLOR", names, 3, index));  // its first 8 characters
  EXPECT_EQ(index, 3);
  // Unlike keywords, names cannot be shortened; a miss also sets the index to 0.
  EXPECT_FALSE(host::QMTQI8("EY", names, 3, index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(host::QMTQI8("HAIRCOLO", names, 2, index));

  // The shorter side counts as padded with blanks up to the given length. With length 3 the fourth
  // letters are not compared, and with length 0 any two texts are equal.
  EXPECT_TRUE(host::QCMPCC("ABC", "ABC     ", 8));
  EXPECT_TRUE(host::QCMPNN("ABCD", "ABCE", 3));
  EXPECT_FALSE(host::QCMPCC("ABCD", "ABCE", 4));
  EXPECT_TRUE(host::QCMPCC("x", "y", 0));
  // 0 means equal here, the opposite sense to the Q functions above.
  EXPECT_EQ(host::INAMCP("5", "5       ", 8), 0);
  EXPECT_NE(host::INAMCP("5", "6", 8), 0);
  EXPECT_TRUE(host::QCHEQL('a', 'a'));
  EXPECT_TRUE(host::QCHNEQ('a', 'A'));

  EXPECT_EQ(host::ICMPCN("ABC", "ABD"), -1);
  EXPECT_EQ(host::ICMPCN("ABD", "ABC"), 1);
  EXPECT_EQ(host::ICMPCN("AB", "AB      "), 0);
  EXPECT_EQ(host::ICMPCN("AB", "AB!"), -1);  // the padding blank (32) sorts before "!" (33)
  EXPECT_EQ(host::ICMPCN("\xe9", "z"), 1);  // unsigned: 233 after 122
  EXPECT_EQ(host::ICMPCN("ABCDEFGHX", "ABCDEFGHY"), 0);  // only 8 characters count
}

TEST_F(TokensTest, WholeNumbersAndCellTypes) {
  EXPECT_TRUE(host::QDINT(3.0));
  EXPECT_TRUE(host::QDINT(-0.0));
  // A double of this size has no bits left for a fraction, so it is whole.
  EXPECT_TRUE(host::QDINT(1.0e300));
  // The system-missing value passes as whole, while infinity and NaN do not.
  EXPECT_TRUE(host::QDINT(host::kSysmis));
  EXPECT_FALSE(host::QDINT(3.5));
  EXPECT_FALSE(host::QDINT(-1e-9));
  EXPECT_FALSE(host::QDINT(INFINITY));
  EXPECT_FALSE(host::QDINT(NAN));

  // The active file is shared by the whole process, so variables left by another test must go
  // before the indexes are used.
  host::activeFile().reset();
  host::Variable num;
  num.name = "N";
  host::Variable str;
  str.name = "S";
  // Sixteen characters take two cells, so the string has a second dictionary entry at s + 1.
  str.width = 16;
  int32_t n = host::activeFile().dict.add(num);
  int32_t s = host::activeFile().dict.add(str);
  host::Cell8 cells[2];
  cells[0].d = 1.5;
  // NaN is refused in a numeric cell but accepted as string bytes: n passes with one cell and
  // fails with two, while s passes with two.
  cells[1].d = NAN;
  EXPECT_TRUE(host::ITYPCP(n, 1, cells));
  EXPECT_FALSE(host::ITYPCP(n, 2, cells));
  EXPECT_TRUE(host::ITYPCP(s, 2, cells));
  EXPECT_FALSE(host::ITYPCP(s + 1, 1, cells));  // a continuation entry is no variable
  // 0 and 99 lie on either side of the entries in use and must be refused.
  EXPECT_FALSE(host::ITYPCP(0, 1, cells));
  EXPECT_FALSE(host::ITYPCP(99, 1, cells));
  host::activeFile().reset();
}

}  // namespace
