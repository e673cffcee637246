// Tests of the CSV reader's parallel path: splitting at line ends, rows in file order whatever
// the pieces, file line numbers across pieces, and the first fault in the file winning.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "csv/csv_chunks.h"
#include "csv/csv_reader.h"
#include "host/blocks.h"

namespace {

using velk::csv::parseDataLines;
using velk::csv::ParsedRows;
using velk::csv::RowShape;
using velk::csv::splitAtLineEnds;

// Two numeric columns: a, b.
RowShape numericShape() {
  RowShape s;
  s.names = {"A", "B"};
  s.stringIndex = {-1, -1};
  return s;
}

// Data lines "L,L/2" where L is the file line (the header is line 1, so data start at 2),
// with a blank line every 7th line and CRLF ends on every 5th; the last line has no line end.
// `replaced` gives other text for some lines.
std::string numberedLines(int64_t lastLine, const std::map<int64_t, std::string>& replaced = {}) {
  std::string t;
  for (int64_t l = 2; l <= lastLine; ++l) {
    if (auto r = replaced.find(l); r != replaced.end())
      t += r->second;
    else if (l % 7 != 0)
      t += std::to_string(l) + "," + std::to_string(l / 2.0);
    else
      t += "  ";
    if (l < lastLine) t += l % 5 == 0 ? "\r\n" : "\n";
  }
  return t;
}

TEST(CsvChunks, PiecesEndAtLineEnds) {
  struct Case {
    std::string text;
    size_t count;
    std::vector<std::string> pieces;
  } cases[] = {
      {"abc\nde\n", 2, {"abc\n", "de\n"}},            // the midpoint is a line end: split just after it
      {"ab\ncd\n", 2, {"ab\n", "cd\n"}},              // the midpoint starts a line: split exactly there
      {"abcd\r\nx\r\n", 2, {"abcd\r\n", "x\r\n"}},    // a CR at the midpoint stays with its line
      {"abcdefgh\nx", 2, {"abcdefgh\n", "x"}},        // a last line without its line end
      {"abcdefgh", 3, {"abcdefgh", "", ""}},          // no line end at all
      {"a\nb\nc\nd\n", 4, {"a\n", "b\n", "c\n", "d\n"}},
      {"", 3, {"", "", ""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (std::string_view p : splitAtLineEnds(c.text, c.count)) got.emplace_back(p);
    EXPECT_EQ(got, c.pieces) << c.text;
  }
  // Any count: the pieces cover the text in order and all but the last end at a line end.
  const std::string text = numberedLines(500);
  for (size_t count = 1; count <= 40; ++count) {
    std::string joined;
    std::vector<std::string_view> pieces = splitAtLineEnds(text, count);
    ASSERT_EQ(pieces.size(), count);
    for (size_t k = 0; k < pieces.size(); ++k) {
      joined += pieces[k];
      if (k + 1 < pieces.size() && !pieces[k].empty()) {
        EXPECT_EQ(pieces[k].back(), '\n') << count;
      }
    }
    EXPECT_EQ(joined, text);
  }
}

TEST(CsvChunks, SmallTextsStayOnOneThread) {
  EXPECT_EQ(velk::csv::chunkCountFor(0), 1u);
  EXPECT_EQ(velk::csv::chunkCountFor(100000), 1u);
  EXPECT_EQ(velk::csv::chunkCountFor(size_t{1} << 30), 1024u);  // pieces of about 1 MB
}

TEST(CsvChunks, RowsInFileOrderWhateverThePieces) {
  const int64_t lastLine = 3001;
  const std::string text = numberedLines(lastLine);
  int64_t expectedRows = 0;
  for (int64_t l = 2; l <= lastLine; ++l) expectedRows += l % 7 != 0;
  for (size_t chunks : {1, 2, 3, 8, 13, 64}) {
    ParsedRows r = parseDataLines(text, 2, numericShape(), chunks);
    ASSERT_TRUE(r.ok) << chunks << ": line " << r.errorLine << ": " << r.error;
    ASSERT_EQ(r.rows, expectedRows) << chunks;
    ASSERT_EQ(r.cells.size(), static_cast<size_t>(expectedRows) * 2);
    int64_t row = 0;
    for (int64_t l = 2; l <= lastLine; ++l) {
      if (l % 7 == 0) continue;
      EXPECT_EQ(r.cells[row * 2].d, static_cast<double>(l)) << chunks;
      EXPECT_EQ(r.cells[row * 2 + 1].d, l / 2.0) << chunks;
      ++row;
    }
  }
}

TEST(CsvChunks, FaultLineNumbersAcrossPieces) {
  // A fault at line L is reported at L however many pieces came before it.
  for (int64_t bad : {2, 999, 1500, 2998, 3001}) {
    const std::string text = numberedLines(3001, {{bad, std::to_string(bad) + ",x1"}});
    for (size_t chunks : {1, 2, 5, 16}) {
      ParsedRows r = parseDataLines(text, 2, numericShape(), chunks);
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.errorLine, bad) << chunks;
      EXPECT_NE(r.error.find("\"x1\" of column B is not a number"), std::string::npos) << r.error;
    }
  }
}

TEST(CsvChunks, FirstFaultInTheFileWins) {
  // Faults in two pieces, of either kind first: the earlier line is reported.
  struct Case {
    int64_t first, second;
    std::string firstText, secondText, fragment;
  } cases[] = {
      {40, 2900, "40,x", "2900", "\"x\" of column B is not a number"},
      {40, 2900, "40", "2900,x", "has 1 fields; the header has 2"},
      {1700, 1800, "1700,1,2", "1800,\"open", "has 3 fields"},
      {2500, 2999, "2500,\"open", "2999,y", "not closed"},
  };
  for (const Case& c : cases) {
    const std::string text = numberedLines(3001, {{c.first, c.firstText}, {c.second, c.secondText}});
    for (size_t chunks : {1, 2, 4, 16}) {
      ParsedRows r = parseDataLines(text, 2, numericShape(), chunks);
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.errorLine, c.first) << chunks << " " << r.error;
      EXPECT_NE(r.error.find(c.fragment), std::string::npos) << r.error;
      EXPECT_TRUE(r.cells.empty());
    }
  }
}

// A new empty file of a unique name: test runs side by side never share one.
std::string uniqueTempPath() {
  std::string name = testing::TempDir() + "velk-csv-test-XXXXXX";
  int fd = ::mkstemp(name.data());
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);
  return name;
}

// A CSV text of about 3 MB: id, a string "s<id>", a number id/4, with a blank line after
// every 1000th case; `replaced` gives other text for some cases (by id).
std::string bigCsv(int64_t rows, const std::map<int64_t, std::string>& replaced = {}) {
  std::string t = "id,name,quarter\n";
  for (int64_t i = 1; i <= rows; ++i) {
    if (auto r = replaced.find(i); r != replaced.end())
      t += r->second + "\n";
    else
      t += std::to_string(i) + ",s" + std::to_string(i) + "," + std::to_string(i / 4.0) + "\n";
    if (i % 1000 == 0) t += "\n";
  }
  return t;
}

TEST(CsvChunks, LargeTextEndToEnd) {
  // Big enough to be parsed in pieces on any machine with more than one core.
  const int64_t rows = 120000;
  const std::string text = bigCsv(rows);
  host::ActiveFile file;
  velk::CsvResult r = velk::parseCsv(text, 1, {}, file);
  ASSERT_TRUE(r.ok) << r.line << ": " << r.error;
  ASSERT_EQ(file.caseCount(), rows);
  EXPECT_EQ(file.dict.at(2).width, 7);  // "s120000"
  for (int64_t i = 1; i <= rows; i += 997) {
    const host::Cell8* row = file.row(i - 1);
    EXPECT_EQ(row[0].d, static_cast<double>(i));
    std::string name(1, 's');
    name += std::to_string(i);
    name.resize(8, ' ');
    EXPECT_EQ(std::string(row[1].c, 8), name);
    EXPECT_EQ(row[2].d, i / 4.0);
  }

  // Faults near the start and the end: the first is reported and the target stays as it was.
  const std::string faulty = bigCsv(rows, {{77, "77,77,s77,1"}, {110000, "zz,s,1"}});  // line 78 has 4 fields
  host::ActiveFile untouched;
  velk::CsvResult bad = velk::parseCsv(faulty, 1, {}, untouched);
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.line, 78);
  EXPECT_NE(bad.error.find("has 4 fields"), std::string::npos) << bad.error;
  EXPECT_EQ(untouched.dict.size(), 0);
}

TEST(CsvChunks, LargeFileLoadedFromDisk) {
  const std::string path = uniqueTempPath();
  const int64_t rows = 120000;
  {
    std::ofstream out(path, std::ios::binary);
    out << bigCsv(rows) << "120001,last,5";  // a last line without its line end
  }
  host::ActiveFile file;
  velk::CsvResult r = velk::loadCsvFile(path, {}, file);
  std::remove(path.c_str());
  ASSERT_TRUE(r.ok) << r.line << ": " << r.error;
  ASSERT_EQ(file.caseCount(), rows + 1);
  EXPECT_EQ(file.row(rows)[0].d, 120001.0);
  EXPECT_EQ(file.row(rows)[2].d, 5.0);
  EXPECT_EQ(file.row(rows / 2)[2].d, (rows / 2 + 1) / 4.0);
}

}  // namespace

namespace {

// A file that another process cuts short or lengthens after it was opened: the text is read,
// not mapped, so a shorter file is a message (a mapped one ended the program with SIGBUS) and
// a longer one is read as it was when opened.
TEST(CsvChunks, FileCutShortOrGrownWhileItIsRead) {
  const std::string path = uniqueTempPath();
  const int64_t lastLine = 300001;
  const std::string text = numberedLines(lastLine);
  int64_t rows = 0;
  for (int64_t l = 2; l <= lastLine; ++l) rows += l % 7 != 0;
  struct Case {
    int64_t newSize;  // the size the file is given after it was opened; -1 grows it
    bool ok;
  } cases[] = {
      {0, false},
      {1, false},
      {static_cast<int64_t>(text.size()) / 2, false},
      {static_cast<int64_t>(text.size()) - 1, false},
      {-1, true},
  };
  for (const Case& c : cases) {
    for (size_t chunks : {1, 4}) {
      SCOPED_TRACE("size " + std::to_string(c.newSize) + ", " + std::to_string(chunks) + " pieces");
      { std::ofstream(path, std::ios::binary) << text; }
      velk::csv::TextSource source;
      ASSERT_EQ(source.openFile(path), "");
      if (c.newSize >= 0)
        ASSERT_EQ(::truncate(path.c_str(), c.newSize), 0);
      else
        std::ofstream(path, std::ios::binary | std::ios::app) << "\n9,9\n10,10\n";
      ParsedRows r = parseDataLines(source, 0, source.size(), 2, numericShape(), chunks);
      EXPECT_EQ(r.ok, c.ok) << r.error;
      if (c.ok) {
        EXPECT_EQ(r.rows, rows);
      } else {
        EXPECT_EQ(r.error, "The file changed while it was read.");
        EXPECT_TRUE(r.cells.empty());
      }
    }
  }
  std::remove(path.c_str());
}

// Number, string: a string column whose quoted fields may hold line ends.
RowShape numberAndStringShape() {
  RowShape s;
  s.names = {"N", "S"};
  s.stringIndex = {-1, 0};
  s.stringCount = 1;
  return s;
}

// Quoted fields holding line ends are one record wherever the pieces would have fallen; file
// line numbers after them stay right.
TEST(CsvChunks, QuotedLineEndsWhereverThePiecesFall) {
  const int64_t rows = 60000;
  auto textWith = [&](const std::map<int64_t, std::string>& strings, const std::string& tail) {
    std::string t;
    for (int64_t i = 1; i <= rows; ++i) {
      auto s = strings.find(i);
      t += std::to_string(i) + "," + (s == strings.end() ? "s" + std::to_string(i) : s->second) + "\n";
    }
    return t + tail;
  };
  const std::map<int64_t, std::string> awkward = {
      {3, "\"a\nb\""}, {20000, "\"two\r\nlines\""}, {30000, "\"x,\n\n\"\"y\"\"\""}, {59999, "\"end\n\""}};
  const std::map<int64_t, std::string> want = {
      {3, "a\nb"}, {20000, "two\r\nlines"}, {30000, "x,\n\n\"y\""}, {59999, "end\n"}};
  const std::string text = textWith(awkward, "");
  for (size_t chunks : {1, 2, 3, 7, 16}) {
    SCOPED_TRACE(std::to_string(chunks) + " pieces");
    ParsedRows r = parseDataLines(text, 2, numberAndStringShape(), chunks);
    ASSERT_TRUE(r.ok) << r.errorLine << ": " << r.error;
    ASSERT_EQ(r.rows, rows);
    for (int64_t i = 1; i <= rows; i += i < 10 ? 1 : 997) {
      EXPECT_EQ(r.cells[(i - 1) * 2].d, static_cast<double>(i));
      if (!want.contains(i)) {
        EXPECT_EQ(r.strings[i - 1], "s" + std::to_string(i));
      }
    }
    for (const auto& [i, s] : want) EXPECT_EQ(r.strings[i - 1], s) << i;
  }
  // Line numbers count the lines the records took: case i begins on file line i + 1, plus the
  // line ends inside the quoted fields before it (1 at case 3, 1 at 20000, 2 at 30000).
  struct Fault {
    int64_t at;
    int64_t line;
    std::string fragment;
  } faults[] = {
      {2, 3, "\"x\" of column N"},
      {4, 6, "\"x\" of column N"},
      {40000, 40005, "\"x\" of column N"},
  };
  for (const Fault& f : faults) {
    std::map<int64_t, std::string> strings = awkward;
    std::string t = textWith(strings, "");
    const std::string from = "\n" + std::to_string(f.at) + ",";
    t.replace(t.find(from), from.size(), "\nx,");
    for (size_t chunks : {1, 4}) {
      ParsedRows r = parseDataLines(t, 2, numberAndStringShape(), chunks);
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.errorLine, f.line) << f.at << ", " << chunks << " pieces";
      EXPECT_NE(r.error.find(f.fragment), std::string::npos) << r.error;
    }
  }
  // A quote never closed is reported where its record began.
  ParsedRows open = parseDataLines(textWith({{5000, "\"open"}}, ""), 2, numberAndStringShape(), 4);
  EXPECT_FALSE(open.ok);
  EXPECT_EQ(open.errorLine, 5001);
  EXPECT_NE(open.error.find("not closed"), std::string::npos) << open.error;
}

}  // namespace
