// The CSV reader gives the same file, the same messages and the same line numbers at any
// number of worker threads, for texts large enough to be cut into many pieces, from memory
// and from disk alike.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "csv/csv_chunks.h"
#include "csv/csv_reader.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/parallel.h"

namespace {

// Everything a load gives: the outcome, the messages, the dictionary and every cell's bits.
struct Loaded {
  bool ok = false;
  int64_t line = 0;
  std::string error;
  std::vector<std::string> warnings, notes;
  std::vector<std::string> variables;  // name, width, formats, missing values, label
  std::vector<uint64_t> cells;
  bool operator==(const Loaded&) const = default;
};

Loaded describe(const velk::CsvResult& r, const host::ActiveFile& file) {
  Loaded l{r.ok, r.line, r.error, r.warnings, r.notes, {}, {}};
  for (const host::Variable& v : file.dict.entries())
    l.variables.push_back(v.name + " " + std::to_string(v.width) + " " + std::to_string(v.prtfmt) + " " +
                          std::to_string(v.wrtfmt) + " " + std::to_string(v.missing.kind) + " " +
                          std::string(v.missing.s[0].c, 8) + " " + v.label);
  for (int64_t c = 0; c < file.caseCount(); ++c)
    for (int32_t s = 0; s < file.rowWidth(); ++s) l.cells.push_back(file.row(c)[s].u);
  return l;
}

// Restores the default thread count however a test ends.
struct ThreadCount {
  explicit ThreadCount(int32_t n) { host::setWorkerThreads(n); }
  ~ThreadCount() { host::setWorkerThreads(0); }
};

std::string uniqueTempPath() {
  std::string name = testing::TempDir() + "velk-csv-threads-XXXXXX";
  int fd = ::mkstemp(name.data());
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);
  return name;
}

// About 4 MB of data, so many pieces: an id, a name (some quoted with a delimiter or "" in
// them, some NA or empty), two numbers with NA, empty, inf and a blank-padded value among them; blank lines, a
// line of blanks and CR line ends here and there; `replaced` gives other text for some ids and
// `tail` ends the text (it has no line end after the last line unless the tail gives one).
std::string wideCsv(const std::map<int64_t, std::string>& replaced, const std::string& tail) {
  std::string t = "\xEF\xBB\xBFid,name,x,y\r\n";
  for (int64_t i = 1; i <= 90000; ++i) {
    if (auto r = replaced.find(i); r != replaced.end()) {
      t += r->second;
    } else {
      t += std::to_string(i) + ",";
      t += i % 11 == 0   ? "\"s, " + std::to_string(i) + "\""
           : i % 13 == 0 ? "\"q\"\"" + std::to_string(i) + "\""
           : i % 31 == 0 ? std::string("NA")
           : i % 37 == 0 ? std::string()
                         : "n" + std::to_string(i);
      t += "," + (i % 17 == 0 ? std::string("NA") : i % 19 == 0 ? std::string() : std::to_string(i * 0.125 - 3000));
      t += "," + (i % 23 == 0 ? std::string("inf") : i % 29 == 0 ? std::string("  7.5 ") : std::to_string(-i * 1.5));
    }
    t += i % 5 == 0 ? "\r\n" : "\n";
    if (i % 1000 == 0) t += "\n";
    if (i % 4001 == 0) t += "   \r\n";
  }
  return t + tail;
}

struct Case {
  const char* name;
  std::string text;
  bool ok;
  int64_t line;          // of the error
  const char* fragment;  // of the error, or of a note
};

std::vector<Case> cases() {
  return {
      {"clean, no final line end", wideCsv({}, "90001,last,1,2"), true, 0, "inf, nan or beyond"},
      {"a quoted line end", wideCsv({{45000, "45000,\"two\nlines\",1,2"}}, ""), true, 0, "inf, nan or beyond"},
      {"a date among the typing lines", wideCsv({{500, "500,n,1,2024-01-03"}}, ""), true, 0,
       "column Y is text: \"2024-01-03\" on line 501 is not a number"},
      {"a bad value late", wideCsv({{70000, "70000,n,1,x7"}}, ""), false, 70087, "\"x7\" of column Y is not a number"},
      {"a ragged row early, a bad value late",
       wideCsv({{3, "3,n,1"}, {80000, "80000,n,1,x"}}, ""), false, 4, "has 3 fields; the header has 4"},
      {"a quote never closed", wideCsv({{89999, "89999,\"open,1,2"}}, ""), false, 90111, "not closed"},
      {"small, CR line ends, no final line end", "a,b\r\n1,2\r\n3", false, 3, "has 1 fields; the header has 2"},
      {"small, no blank line, no final line end", "a,b\n1,2\n3,4", true, 0, ""},
      {"header only", "\xEF\xBB\xBFid,name\r\n", true, 0, ""},
      {"header only, no line end", "id,name", true, 0, ""},
  };
}

TEST(CsvThreads, SameLoadAtOneThreeAndEightThreads) {
  const std::string path = uniqueTempPath();
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    { std::ofstream(path, std::ios::binary) << c.text; }
    Loaded first;
    for (int32_t threads : {1, 3, 8}) {
      ThreadCount count(threads);
      for (bool fromDisk : {false, true}) {
        SCOPED_TRACE(std::to_string(threads) + (fromDisk ? " threads, from disk" : " threads, from memory"));
        host::ActiveFile file;
        velk::CsvResult r = fromDisk ? velk::loadCsvFile(path, {}, file) : velk::parseCsv(c.text, 1, {}, file);
        Loaded got = describe(r, file);
        if (threads == 1 && !fromDisk) {
          first = got;
          ASSERT_EQ(r.ok, c.ok) << r.line << ": " << r.error;
          if (!c.ok) {
            EXPECT_EQ(r.line, c.line);
            EXPECT_NE(r.error.find(c.fragment), std::string::npos) << r.error;
            EXPECT_EQ(file.dict.size(), 0);
          } else if (*c.fragment) {
            EXPECT_TRUE(std::ranges::any_of(
                r.notes, [&](const std::string& n) { return n.find(c.fragment) != std::string::npos; }))
                << ::testing::PrintToString(r.notes);
          }
        } else {
          EXPECT_TRUE(got == first);
        }
      }
    }
  }
  std::remove(path.c_str());
}

TEST(CsvThreads, CleanTextKeepsEveryRowInOrder) {
  // The rows themselves, not only their agreement: blank lines dropped, CR ends and blanks
  // around numbers gone, quotes undone, inf and NA missing.
  const std::string text = wideCsv({}, "90001,last,1,2");
  for (int32_t threads : {1, 8}) {
    ThreadCount count(threads);
    host::ActiveFile file;
    velk::CsvResult r = velk::parseCsv(text, 1, {}, file);
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error;
    ASSERT_EQ(file.caseCount(), 90001);
    ASSERT_EQ(file.dict.at(1).name, "ID");
    const int32_t nameSlots = host::slotsForWidth(file.dict.at(2).width);
    for (int64_t i : {int64_t{1}, int64_t{11}, int64_t{13}, int64_t{17}, int64_t{23}, int64_t{29}, int64_t{4001},
                      int64_t{45000}, int64_t{90000}}) {
      const host::Cell8* row = file.row(i - 1);
      EXPECT_EQ(row[0].d, static_cast<double>(i));
      const std::string name(row[1].c, 8);
      const std::string want = i % 11 == 0 ? "s, " + std::to_string(i) : i % 13 == 0 ? "q\"" + std::to_string(i) : "n" + std::to_string(i);
      EXPECT_EQ(name.substr(0, want.size()), want) << i;
      const double x = row[1 + nameSlots].d, y = row[2 + nameSlots].d;
      EXPECT_EQ(x, i % 17 == 0 || i % 19 == 0 ? host::kSysmis : std::stod(std::to_string(i * 0.125 - 3000))) << i;
      EXPECT_EQ(y, i % 23 == 0 ? host::kSysmis : i % 29 == 0 ? 7.5 : std::stod(std::to_string(-i * 1.5))) << i;
    }
    EXPECT_EQ(file.row(90000)[0].d, 90001.0);
    // The names NA or empty, counted over every piece, are a blank that is missing.
    int64_t blank = 0;
    for (int64_t i = 1; i <= 90000; ++i) blank += i % 11 != 0 && i % 13 != 0 && (i % 31 == 0 || i % 37 == 0);
    EXPECT_EQ(r.notes.front(), "column NAME: " + std::to_string(blank) +
                                   " fields empty or NA read as blank, which is made user-missing");
    EXPECT_EQ(file.dict.at(2).missing.kind, 1);
    for (int64_t i : {int64_t{31}, int64_t{37}}) {
      EXPECT_EQ(std::string(file.row(i - 1)[1].c, 8), "        ") << i;
      EXPECT_TRUE(host::isMissingValue(file.dict.at(2), file.row(i - 1)[1], false)) << i;
    }
  }
}

TEST(CsvThreads, PieceCountFollowsTheSizeAlone) {
  struct Size {
    size_t bytes, pieces;
  } sizes[] = {{0, 1}, {100000, 1}, {(size_t{2} << 20) - 1, 1}, {size_t{2} << 20, 2}, {size_t{1} << 30, 1024}};
  for (int32_t threads : {1, 3, 8}) {
    ThreadCount count(threads);
    for (const Size& s : sizes) EXPECT_EQ(velk::csv::chunkCountFor(s.bytes), s.pieces) << s.bytes << ", " << threads;
  }
}

}  // namespace
