// Lines of command input: line ends, the byte-order mark, and the largest line and command.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "processor/command_lines.h"
#include "processor/command_splitter.h"

namespace {

struct Read {
  std::vector<std::string> lines;
  velk::LineReader::Result last;
};

Read readLines(const std::string& bytes) {
  std::string copy = bytes;
  std::FILE* in = ::fmemopen(copy.data(), copy.size(), "rb");
  if (!in) in = std::tmpfile();  // fmemopen of an empty buffer
  Read r;
  velk::LineReader reader(in);
  std::string line;
  while ((r.last = reader.next(line)) == velk::LineReader::Result::kLine) r.lines.push_back(line);
  std::fclose(in);
  return r;
}

TEST(LineReader, LineEndsAndTheByteOrderMark) {
  using V = std::vector<std::string>;
  struct Case {
    std::string bytes;
    V lines;
  } cases[] = {
      {"A.\nB.\n", {"A.", "B."}},
      {"A.\r\nB.\r\n", {"A.", "B."}},
      {"A.\rB.\r", {"A.", "B."}},
      {"A.\rB.\r\nC.\nD.", {"A.", "B.", "C.", "D."}},
      {"A.\n\nB.", {"A.", "", "B."}},
      {"A.\r\rB.", {"A.", "", "B."}},  // two CRs are two line ends
      {"A.\n\r\nB.", {"A.", "", "B."}},
      {"\xEF\xBB\xBF" "DESCRIBE.\n", {"DESCRIBE."}},
      {"\xEF\xBB\xBF", {}},
      {"\xEF\xBB\xBF\r\n", {""}},
      {"\xEF\xBB" "A\n", {"\xEF\xBB" "A"}},  // not a whole mark: the bytes are kept
      {"\xEF\n", {"\xEF"}},
      {"A.\n\xEF\xBB\xBF" "B.\n", {"A.", "\xEF\xBB\xBF" "B."}},  // only at the start
      {"", {}},
      {"\n", {""}},
      {"\r", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    Read r = readLines(c.bytes);
    EXPECT_EQ(r.lines, c.lines);
    EXPECT_EQ(r.last, velk::LineReader::Result::kEnd);
    // A whole text is split into lines the same way.
    std::vector<std::string> firstLines;
    for (const velk::CommandText& t : velk::splitCommands(c.bytes)) firstLines.push_back(t.lines.front().text);
    std::vector<std::string> expected;
    for (const std::string& l : c.lines)
      if (!l.empty()) expected.push_back(l.substr(0, l.size() - (l.back() == '.')));
    EXPECT_EQ(firstLines, expected);
  }
}

TEST(LineReader, ALineTooLongStopsTheReading) {
  std::string longest(velk::kMaxLineBytes, 'x');
  Read fits = readLines(longest + "\nA.\n");
  EXPECT_EQ(fits.lines.size(), 2u);
  EXPECT_EQ(fits.last, velk::LineReader::Result::kEnd);
  Read over = readLines("A.\n" + longest + "x\nB.\n");
  EXPECT_EQ(over.lines, std::vector<std::string>{"A."});
  EXPECT_EQ(over.last, velk::LineReader::Result::kTooLong);
}

TEST(CommandSize, BoundsLinesAndBytes) {
  std::string mib(velk::kMaxLineBytes - 1, 'x');  // with its line end, one MiB
  velk::CommandSize bytes;
  int64_t n = 0;
  while (n < 64) ASSERT_TRUE(bytes.add(mib, ++n));
  EXPECT_FALSE(bytes.add("", ++n));
  EXPECT_EQ(bytes.firstLine(), 1);
  bytes.reset();
  EXPECT_TRUE(bytes.add(mib, ++n));  // a new command starts from nothing
  EXPECT_EQ(bytes.firstLine(), n);

  velk::CommandSize lines;
  for (size_t i = 0; i < velk::kMaxCommandLines; ++i) ASSERT_TRUE(lines.add("", 7));
  EXPECT_FALSE(lines.add("", 7));
}

}  // namespace
