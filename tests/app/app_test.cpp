// Tests of the program's own pieces: command boundaries, names from column headers, the CSV
// reader and setting values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "processor/command_splitter.h"
#include "csv/csv_reader.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "commands/settings_parse.h"
#include "commands/value_format.h"
#include "csv/variable_names.h"

namespace {

std::vector<std::string> firstLines(const std::vector<velk::CommandText>& cs) {
  std::vector<std::string> out;
  for (const auto& c : cs) out.push_back(c.lines.front().text);
  return out;
}

TEST(CommandSplitter, BoundariesCommentsAndQuotes) {
  auto cs = velk::splitCommands(
      "* a comment line\n"
      "LOAD CSV FILE = 'a.b.'.\n"
      "CALCULATE x =\n"
      "   y + 1.\n"
      "DESCRIBE\n"
      "\n"
      "LABEL VARIABLES x 'ends with a period.'\n"
      "  / y 'ok'.\n"
      "SHOWCASES");
  ASSERT_EQ(cs.size(), 5u);
  EXPECT_EQ(firstLines(cs), (std::vector<std::string>{"LOAD CSV FILE = 'a.b.'", "CALCULATE x =",
                                                      "DESCRIBE", "LABEL VARIABLES x 'ends with a period.'",
                                                      "SHOWCASES"}));
  // The terminator is removed from the last line only; line numbers are the file's.
  EXPECT_EQ(cs[1].lines[1].text, "   y + 1");
  EXPECT_EQ(cs[1].lines[1].line, 4);
  EXPECT_EQ(cs[3].lines.size(), 2u);  // a period inside quotes does not end the command
  EXPECT_EQ(cs[3].lines[1].line, 8);
}

TEST(CommandSplitter, InlineDataKeepsRawLines) {
  auto cs = velk::splitCommands("INLINE.\na,b\n1,2.\n\n3,4\nend inline\nDESCRIBE.\n");
  ASSERT_EQ(cs.size(), 2u);
  ASSERT_EQ(cs[0].dataLines.size(), 4u);  // blank lines and periods in data are data
  EXPECT_EQ(cs[0].dataLines[1].text, "1,2.");
  EXPECT_EQ(cs[0].dataLines[0].line, 2);
  EXPECT_TRUE(cs[0].dataEndFound);
  auto open = velk::splitCommands("INLINE.\na\n1\n");
  ASSERT_EQ(open.size(), 1u);
  EXPECT_FALSE(open[0].dataEndFound);
}

// A command word in the first column ends a command that had no final period; the command
// keeps the line of that word for its warning.
TEST(CommandSplitter, ACommandWordInTheFirstColumnEndsACommandWithoutItsPeriod) {
  struct Case {
    const char* text;
    std::vector<std::string> firsts;
    std::vector<int32_t> endedAt;
  } cases[] = {
      {"DESCRIBE a\nKM time\n  /STATUS = s(1).\n", {"DESCRIBE a", "KM time"}, {2, 0}},
      {"CALCULATE x = 1\nCOXREG t WITH x.\n", {"CALCULATE x = 1", "COXREG t WITH x"}, {2, 0}},
      {"DESCRIBE a\nLOGISTIC REG y WITH x.\n", {"DESCRIBE a", "LOGISTIC REG y WITH x"}, {2, 0}},
      {"DESCRIBE a\nLOGISTIC y WITH x.\n", {"DESCRIBE a", "LOGISTIC y WITH x"}, {2, 0}},
      {"DESCRIBE a\nlabel var a 'x'.\n", {"DESCRIBE a", "label var a 'x'"}, {2, 0}},
      {"DESCRIBE a\nK-M t.\n", {"DESCRIBE a", "K-M t"}, {2, 0}},
      {"SHOWCASES\nQUIT\n", {"SHOWCASES", "QUIT"}, {2, 0}},
      // Indented, not a command, or only the first of two words: the command goes on.
      {"DESCRIBE a\n  KM.\n", {"DESCRIBE a"}, {0}},
      {"DESCRIBE a\nage.\n", {"DESCRIBE a"}, {0}},
      {"DESCRIBE a\nLABEL.\n", {"DESCRIBE a"}, {0}},
      {"DESCRIBE a\nEND.\n", {"DESCRIBE a"}, {0}},
      {"DESCRIBE a\n* KM.\nb.\n", {"DESCRIBE a"}, {0}},
      // Inline data are data, whatever they begin with.
      {"INLINE.\nKM,x\n1,2\nEND INLINE.\nDESCRIBE.\n", {"INLINE", "DESCRIBE"}, {0, 0}},
      // INLINE without its period: the data begin at the line that ended it.
      {"INLINE\nKM,x\n1,2\nEND INLINE\n", {"INLINE"}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto cs = velk::splitCommands(c.text);
    EXPECT_EQ(firstLines(cs), c.firsts);
    std::vector<int32_t> endedAt;
    for (const auto& command : cs) endedAt.push_back(command.endedByCommandAt);
    EXPECT_EQ(endedAt, c.endedAt);
  }
  auto data = velk::splitCommands("INLINE\nKM,x\n1,2\nEND INLINE\n");
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].dataLines.size(), 2u);
  EXPECT_EQ(data[0].dataLines[0].text, "KM,x");
}

// One line may complete two commands: the one it ends and its own.
TEST(CommandSplitter, OneLineCompletesTheCommandItEndsAndItsOwn) {
  velk::CommandSplitter splitter;
  EXPECT_FALSE(splitter.addLine("DESCRIBE a", 1));
  EXPECT_TRUE(splitter.addLine("SHOWCASES.", 2));
  ASSERT_TRUE(splitter.ready());
  EXPECT_EQ(splitter.take().lines.front().text, "DESCRIBE a");
  ASSERT_TRUE(splitter.ready());
  EXPECT_EQ(splitter.take().lines.front().text, "SHOWCASES");
  EXPECT_FALSE(splitter.ready());
  EXPECT_FALSE(splitter.inCommand());
}

TEST(VariableNames, ShortenedUniqueValid) {
  struct Case {
    std::vector<std::string> in, out;
  } cases[] = {
      {{"time", "ph.ecog", "pat.karno", "meal.cal"}, {"TIME", "PH.ECOG", "PAT.KARN", "MEAL.CAL"}},
      {{"abcdefghij", "abcdefghik", "abcdefghil"}, {"ABCDEFGH", "ABCDEFG1", "ABCDEFG2"}},
      {{"1st", "", "to", "a b", "x.", "with"}, {"V1ST", "V", "TO1", "A_B", "X", "WITH1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(velk::makeVariableNames(c.in), c.out);
}

struct Loaded {
  velk::CsvResult result;
  host::ActiveFile file;
};
Loaded parse(const std::string& text, velk::CsvOptions o = {}) {
  Loaded l;
  l.result = velk::parseCsv(text, 1, o, l.file);
  return l;
}

TEST(CsvReader, TypesMissingAndValues) {
  Loaded l = parse("a,\"b c\",s\r\n1.5,,x\r\n-0,NA,\"q\"\"r\"\r\n+2e3, 7 ,\r\n\r\n");
  ASSERT_TRUE(l.result.ok) << l.result.error;
  const auto& d = l.file.dict;
  ASSERT_EQ(d.size(), 3);
  EXPECT_EQ(d.at(2).name, "B_C");
  EXPECT_EQ(d.at(2).label, "b c");  // the original name is kept as the label
  EXPECT_TRUE(d.at(1).label.empty());
  EXPECT_EQ(d.at(3).width, 3);
  ASSERT_EQ(l.file.caseCount(), 3);
  EXPECT_EQ(l.file.row(0)[0].d, 1.5);
  EXPECT_EQ(l.file.row(0)[1].d, host::kSysmis);
  EXPECT_FALSE(std::signbit(l.file.row(1)[0].d));  // -0 is stored as +0
  EXPECT_EQ(l.file.row(1)[1].d, host::kSysmis);     // NA
  EXPECT_EQ(l.file.row(2)[0].d, 2000.0);
  EXPECT_EQ(l.file.row(2)[1].d, 7.0);
  EXPECT_EQ(std::string(l.file.row(1)[2].c, 8), "q\"r     ");
  EXPECT_EQ(std::string(l.file.row(2)[2].c, 8), "        ");
}

TEST(CsvReader, LongStringsTakeContinuationSlots) {
  Loaded l = parse("n,text,m\n1,abcdefghijklmnopq,2\n3,short,4\n");
  ASSERT_TRUE(l.result.ok);
  const auto& d = l.file.dict;
  ASSERT_EQ(d.size(), 5);  // n, text + 2 continuations, m
  EXPECT_EQ(d.at(2).width, 17);
  EXPECT_TRUE(d.at(3).isContinuation());
  EXPECT_EQ(d.at(5).name, "M");
  EXPECT_EQ(l.file.rowWidth(), 5);
  EXPECT_EQ(l.file.row(0)[4].d, 2.0);
  EXPECT_EQ(std::string(l.file.row(0)[1].c, 24), "abcdefghijklmnopq       ");
  EXPECT_EQ(l.file.row(1)[0].d, 3.0);
}

TEST(CsvReader, FaultsNameTheFileLine) {
  struct Case {
    std::string text;
    int64_t line;
    std::string fragment;
  } cases[] = {
      {"a,b\n1,2\n\n3\n", 4, "has 1 fields; the header has 2"},
      {"a,b\n1,2,3\n", 2, "has 3 fields"},
      {"a,b\n1,\"2\n", 2, "not closed"},
      {"\n\n", 1, "no header"},
  };
  for (const Case& c : cases) {
    host::ActiveFile before;
    Loaded l = parse(c.text);
    EXPECT_FALSE(l.result.ok) << c.text;
    EXPECT_EQ(l.result.line, c.line) << c.text;
    EXPECT_NE(l.result.error.find(c.fragment), std::string::npos) << l.result.error;
    EXPECT_EQ(l.file.dict.size(), 0);  // the target is untouched
  }
}

TEST(CsvReader, TypingSampleAndForcedStrings) {
  // A non-number after the typing lines is an error; /STRINGS makes the column a string.
  std::string text = "id,v\n";
  for (int i = 0; i < velk::kTypingLines; ++i) text += std::to_string(i) + ",1\n";
  text += "A7,2\n";
  Loaded l = parse(text);
  EXPECT_FALSE(l.result.ok);
  EXPECT_EQ(l.result.line, velk::kTypingLines + 2);
  EXPECT_NE(l.result.error.find("\"A7\" of column ID is not a number"), std::string::npos);
  velk::CsvOptions o;
  o.stringColumns = {"ID"};
  Loaded s = parse(text, o);
  ASSERT_TRUE(s.result.ok);
  EXPECT_TRUE(s.file.dict.at(1).isString());
  Loaded semi = parse("a;b\n1;2\n", velk::CsvOptions{';', {}});
  ASSERT_TRUE(semi.result.ok);
  EXPECT_EQ(semi.file.row(0)[1].d, 2.0);
}

// Numbers a double cannot hold: too small ones are 0 (as strtod reads them), infinities, nan
// and too large ones are system-missing and counted in a note; the column stays numeric.
TEST(CsvReader, NumbersBeyondTheRangeOfADouble) {
  struct Case {
    const char* field;
    double value;
    bool counted;
  } cases[] = {
      {"1e-400", 0.0, false},        {"-1e-400", 0.0, false},      {"4.9e-324", 4.9e-324, false},
      {"2.5e-310", 2.5e-310, false}, {"inf", host::kSysmis, true}, {"-Infinity", host::kSysmis, true},
      {"nan", host::kSysmis, true},  {"NAN", host::kSysmis, true}, {"1e400", host::kSysmis, true},
      {"-1e999", host::kSysmis, true}, {"1.5", 1.5, false},
  };
  std::string text = "v,w\n";
  int counted = 0;
  for (const Case& c : cases) {
    text += std::string(c.field) + ",1\n";
    counted += c.counted;
  }
  Loaded l = parse(text);
  ASSERT_TRUE(l.result.ok) << l.result.error;
  EXPECT_FALSE(l.file.dict.at(1).isString());
  ASSERT_EQ(l.file.caseCount(), static_cast<int64_t>(std::size(cases)));
  for (size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_EQ(l.file.row(static_cast<int64_t>(k))[0].d, cases[k].value) << cases[k].field;
    if (cases[k].value == 0.0) {
      EXPECT_FALSE(std::signbit(l.file.row(static_cast<int64_t>(k))[0].d)) << cases[k].field;
    }
  }
  ASSERT_EQ(l.result.notes.size(), 1u);
  EXPECT_EQ(l.result.notes[0], "column V: " + std::to_string(counted) +
                                   " values inf, nan or beyond the range of numbers read as system-missing");
  EXPECT_TRUE(parse("v\n1\n").result.notes.empty());
}

// What stands between quotes is kept as it is; unquoted fields and the text after a closing
// quote are trimmed; numbers may be quoted and padded.
TEST(CsvReader, QuotedFieldsAreKeptAsTheyAre) {
  Loaded l = parse("s,n\n\"  two\",\" 5 \"\n  plain  ,6\n\"a\"  ,7\n\"x\ny\", 8\n", velk::CsvOptions{',', {"S"}});
  ASSERT_TRUE(l.result.ok) << l.result.line << ": " << l.result.error;
  ASSERT_EQ(l.file.caseCount(), 4);
  const host::Variable& s = l.file.dict.at(1);
  EXPECT_EQ(velk::stringValue(s, l.file.row(0), 1), "  two");
  EXPECT_EQ(velk::stringValue(s, l.file.row(1), 1), "plain");
  EXPECT_EQ(velk::stringValue(s, l.file.row(2), 1), "a");
  EXPECT_EQ(velk::stringValue(s, l.file.row(3), 1), "x\ny");
  const int32_t n = l.file.dict.find("N");
  EXPECT_EQ(l.file.row(0)[n - 1].d, 5.0);
  EXPECT_EQ(l.file.row(3)[n - 1].d, 8.0);
}

// In a text column an empty field, a field of blanks and an unquoted NA are the blank, and the
// blank becomes the column's one user-missing value, so that procedures leave those cases out;
// a quoted "NA" is the word. A text column without such a field declares nothing.
TEST(CsvReader, EmptyAndNaTextFieldsAreAMissingBlank) {
  struct Case {
    const char* text;
    std::vector<std::string> values;  // of G, case by case
    std::vector<bool> missing;
    const char* note;                 // "" for none
  } cases[] = {
      {"t,g\n1,a\n2,NA\n3,\n4,b\n5, NA \n", {"a", "", "", "b", ""}, {false, true, true, false, true},
       "column G: 3 fields empty or NA read as blank, which is made user-missing"},
      {"t,g\n1,\"NA\"\n2,\"  \"\n3,\"\"\n4,na\n", {"NA", "", "", "na"}, {false, true, true, false},
       "column G: 2 fields empty or NA read as blank, which is made user-missing"},
      {"t,g\n1,a\n2,b c\n", {"a", "b c"}, {false, false}, ""},
      {"t,g\n1,x\n2,\n", {"x", ""}, {false, true}, "column G: 1 field empty or NA read as blank, which is made user-missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Loaded l = parse(c.text);
    ASSERT_TRUE(l.result.ok) << l.result.error;
    const host::Variable& g = l.file.dict.at(2);
    ASSERT_TRUE(g.isString());
    ASSERT_EQ(l.file.caseCount(), static_cast<int64_t>(c.values.size()));
    for (size_t k = 0; k < c.values.size(); ++k) {
      const host::Cell8* row = l.file.row(static_cast<int64_t>(k));
      EXPECT_EQ(velk::stringValue(g, row, 2), c.values[k]) << k;
      EXPECT_EQ(host::isMissingValue(g, row[1], false), c.missing[k]) << k;
      EXPECT_FALSE(host::isMissingValue(g, row[1], true)) << k;  // INCLUDE keeps them
    }
    EXPECT_EQ(g.missing.kind, *c.note ? 1 : 0);
    EXPECT_EQ(l.result.notes, *c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{});
  }
  // A string column by /STRINGS follows the same rule; a numeric column's NA stays system-missing.
  Loaded forced = parse("t,g\n1,7\nNA,NA\n", velk::CsvOptions{',', {"G"}});
  ASSERT_TRUE(forced.result.ok);
  EXPECT_EQ(forced.file.dict.at(2).missing.kind, 1);
  EXPECT_EQ(forced.file.row(1)[0].d, host::kSysmis);
  EXPECT_EQ(forced.file.dict.at(1).missing.kind, 0);
}

// A column that becomes text although it looks meant as numbers (it holds numbers too, or its
// first non-number begins as a number does) is named in a note with the first field that made
// it text and that field's line, the header being line 1 (of the command file, for inline
// data). A column of words or one forced by /STRINGS is text as meant: no note.
TEST(CsvReader, AColumnMadeTextNamesItsFirstNonNumber) {
  const std::string longField(50, '9');
  struct Case {
    std::string text;
    char delimiter;
    std::vector<std::string> forced;
    int64_t firstLine;
    std::vector<std::string> notes;
  } cases[] = {
      {"id;dose;w\n1;2;1,5\n\n2;1,5;2,25\n3;x;4\n", ';', {}, 1,
       {"column DOSE is text: \"1,5\" on line 4 is not a number",
        "column W is text: \"1,5\" on line 2 is not a number"}},
      {"id,day,kind\n1,2024-01-03,a\n2,2024-02-11,b\n", ',', {}, 1,
       {"column DAY is text: \"2024-01-03\" on line 2 is not a number"}},
      {"t,s\n5,1\n?,1\n-,0\n", ',', {}, 7, {"column T is text: \"?\" on line 9 is not a number"}},
      {"t,s\n\"1\n2\",x\n3 kg,y\n", ',', {}, 1, {"column T is text: \"1 2\" on line 2 is not a number"}},
      {"t\n" + std::string(39, '7') + "\xC3\xA9x\n", ',', {}, 1,
       {"column T is text: \"" + std::string(39, '7') + "...\" on line 2 is not a number"}},
      {"t\n.5 mg\n", ',', {}, 1, {"column T is text: \".5 mg\" on line 2 is not a number"}},
      {"t\n" + longField + "x\n", ',', {}, 1,
       {"column T is text: \"" + longField.substr(0, 40) + "...\" on line 2 is not a number"}},
      {"t,kind\n1,male\n2,NA\n", ',', {}, 1,
       {"column KIND: 1 field empty or NA read as blank, which is made user-missing"}},
      {"t,code\n1,A7\n2,8\n", ',', {"CODE"}, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    host::ActiveFile file;
    velk::CsvResult r = velk::parseCsv(c.text, c.firstLine, velk::CsvOptions{c.delimiter, c.forced}, file);
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error;
    EXPECT_EQ(r.notes, c.notes);
  }
}

TEST(SettingValues, Sizes) {
  struct Case {
    std::string text;
    bool ok;
    int64_t bytes;
  } cases[] = {{"512M", true, int64_t(512) << 20}, {"1m", true, int64_t(1) << 20},
               {"8G", true, int64_t(8) << 30},     {"4096K", true, int64_t(4) << 20},
               {"1048576", true, int64_t(1) << 20}, {"9G", false, 0},
               {"1K", false, 0},                    {"12X", false, 0},
               {"-1M", false, 0},                   {"", false, 0}};
  for (const Case& c : cases) {
    int64_t b = 0;
    EXPECT_EQ(velk::parseSize(c.text, b), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(b, c.bytes) << c.text;
    }
  }
}

TEST(ValueFormat, ExactNumbersReadBack) {
  for (double x : {0.1, 1e-300, 123456789.125, -2.5, 1.0 / 3.0}) {
    std::string s = velk::exactNumber(x);
    EXPECT_EQ(std::stod(s), x) << s;
  }
  EXPECT_EQ(velk::exactNumber(host::kSysmis), "");
  EXPECT_EQ(velk::fixedNumber(-0.0001, 8, 2), "0.00");  // no negative zero in print
  EXPECT_EQ(velk::fixedNumber(host::kSysmis, 8, 2), ".");
}

}  // namespace
