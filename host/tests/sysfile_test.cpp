// System files: whole active files written and read back, the stored form as SQLite shows it,
// the reader's refusals, the CSV dump, and the speed of large files.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/sysfile.h"

namespace {

namespace fs = std::filesystem;
using host::Cell8;
using host::kSysmis;

// Leaves isString at its default, so the key stands for a number.
host::LabelKey numberKey(double x) {
  host::LabelKey k;
  k.cell.d = x;
  return k;
}

// A string key needs the flag as well as the cell, since the cell's bytes alone do not tell text
// from a number.
host::LabelKey textKey(const char* s) {
  host::LabelKey k;
  k.isString = true;
  host::setStringCell(k.cell, s);
  return k;
}

// Runs SQL on a database file with SQLite itself, apart from our reader and writer.
std::string runSql(const fs::path& path, const std::string& sql) {
  // Returns each row as its values joined by a bar and ended by a newline, with NULL spelled out.
  // A failure comes back as text starting with "error: ", so comparing the result with an empty
  // string checks both that the SQL worked and that it gave no rows.
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  char* message = nullptr;
  std::string out;
  auto collect = [](void* target, int n, char** values, char**) {
    auto& text = *static_cast<std::string*>(target);
    for (int k = 0; k < n; ++k) text += std::string(k ? "|" : "") + (values[k] ? values[k] : "NULL");
    text += "\n";
    return 0;
  };
  if (sqlite3_exec(db, sql.c_str(), collect, &out, &message) != SQLITE_OK) out = "error: " + std::string(message);
  // The message is null when the SQL succeeded, which sqlite3_free accepts.
  sqlite3_free(message);
  sqlite3_close(db);
  return out;
}

// Each test gets a folder of its own. Several tests count the files in it to prove that no
// temporary was left, so nothing unrelated may be put there.
class SystemFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velk-sysfile-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Variables: AGE (labels, three discrete missing values), CITY (string 20, two slots; a
  // string label and missing value), INCOME (range and one value), W (range only), CASE_NO.
  static host::ActiveFile sample() {
    host::ActiveFile f;
    host::Variable age;
    age.name = "AGE";
    age.prtfmt = host::DIFENC(5, 8, 2);
    // AGE has a write format (F10.4) that differs from its print format (F8.2), so a mix-up of the
    // two would show.
    age.wrtfmt = host::DIFENC(5, 10, 4);
    age.label = "Age at entry, in years";
    age.valueLabels[numberKey(99)] = "Refused";
    age.valueLabels[numberKey(-1.5)] = "Below range";
    // The kind tells how the values are used: 1 and 3 are counts of discrete values, -2 is a range
    // in v[0] and v[1], and -3 is a range with one more value in v[2].
    age.missing.kind = 3;
    age.missing.v[0] = 97;
    age.missing.v[1] = 98;
    age.missing.v[2] = 99;
    f.dict.add(age);
    host::Variable city;
    city.name = "CITY";
    city.width = 20;
    city.prtfmt = city.wrtfmt = host::DIFENC(1, 20, 0);
    city.valueLabels[textKey("XX")] = "Unknown city";
    city.missing.kind = 1;
    host::setStringCell(city.missing.s[0], "XX");
    f.dict.add(city);
    host::Variable income;
    income.name = "INCOME";
    income.prtfmt = income.wrtfmt = host::DIFENC(5, 12, 0);
    income.missing.kind = -3;
    income.missing.v[0] = -host::CMNMCH.mchhigh;  // LO THRU 0
    income.missing.v[1] = 0;
    income.missing.v[2] = 999999;
    f.dict.add(income);
    host::Variable w;
    w.name = "W";
    w.prtfmt = w.wrtfmt = host::DIFENC(5, 8, 3);
    w.missing.kind = -2;
    w.missing.v[0] = 5;
    w.missing.v[1] = 10;
    f.dict.add(w);
    host::Variable caseNo;
    caseNo.name = "CASE_NO";
    caseNo.prtfmt = caseNo.wrtfmt = host::DIFENC(5, 4, 0);
    f.dict.add(caseNo);
    // The width counts cells of 8 bytes: one for each of the four numeric variables and three for
    // the 20 characters of CITY, 7 in all.
    f.setRowWidth(f.dict.size());
    // The rows cover the awkward values: a comma and quotation marks for the CSV dump,
    // system-missing beside a blank string, a string that is a declared missing value, and a
    // number near the lower end of the double range.
    const std::pair<double, const char*> rows[] = {
        {34.5, "Ann Arbor, Michigan"}, {kSysmis, ""}, {0.1, "XX"}, {1e-300, "A \"quoted\" name"}};
    double k = 1;
    for (auto [x, city] : rows) {
      std::vector<Cell8> row(7);  // CITY takes three slots
      row[0].d = x;
      // All 24 bytes of the three slots are blanked first, since the tests compare whole rows byte
      // by byte and the padding counts.
      std::memset(row[1].c, ' ', 24);
      std::memcpy(row[1].c, city, std::strlen(city));
      // System-missing is passed on as it is; negated, it would become an ordinary number.
      row[4].d = x == kSysmis ? kSysmis : -x;
      row[5].d = k * 1000;
      row[6].d = k++;
      f.appendRow(row.data());
    }
    return f;
  }

  fs::path dir_;
};

// Compares two dictionaries entry by entry, counting from 1. A failed ASSERT here leaves this
// function only; the calling test goes on.
void expectSameDictionary(const host::Dictionary& a, const host::Dictionary& b) {
  ASSERT_EQ(a.size(), b.size());
  for (int32_t e = 1; e <= a.size(); ++e) {
    const host::Variable& x = a.at(e);
    const host::Variable& y = b.at(e);
    SCOPED_TRACE("entry " + std::to_string(e) + " " + x.name);
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.width, y.width);
    EXPECT_EQ(x.prtfmt, y.prtfmt);
    EXPECT_EQ(x.wrtfmt, y.wrtfmt);
    EXPECT_EQ(x.label, y.label);
    ASSERT_EQ(x.valueLabels.size(), y.valueLabels.size());
    // Both maps are walked in step, with the end tested on one of them; the size check just above
    // makes that valid.
    for (auto i = x.valueLabels.begin(), j = y.valueLabels.begin(); i != x.valueLabels.end(); ++i, ++j) {
      EXPECT_EQ(i->first.isString, j->first.isString);
      // The cell is compared by its bits, which serves numbers and strings alike and allows no
      // rounding.
      EXPECT_EQ(i->first.cell.u, j->first.cell.u);
      EXPECT_EQ(i->second, j->second);
    }
    EXPECT_EQ(x.missing.kind, y.missing.kind);
    for (int k = 0; k < 3; ++k) {
      if (x.isString()) {
        // Compares all three 8-byte cells, including those beyond the number in use, so unused
        // ones must come back unchanged too.
        EXPECT_EQ(std::memcmp(x.missing.s[k].c, y.missing.s[k].c, 8), 0);
      } else {
        EXPECT_EQ(x.missing.v[k], y.missing.v[k]);
      }
    }
  }
}

TEST_F(SystemFileTest, WriteThenReadGivesBackTheWholeFile) {
  host::ActiveFile f = sample();
  f.fileLabel = "Survey, wave 2";
  const fs::path path = dir_ / "survey.db";
  host::SystemFileInfo info{"Survey, wave 2", "W", "SAVE"};
  ASSERT_EQ(host::writeSystemFile(path.string(), f, info), "");
  // The database must be the one file in the folder: no temporary or journal may remain after a
  // successful write.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  host::ActiveFile back;
  host::SystemFileInfo got;
  ASSERT_EQ(host::readSystemFile(path.string(), back, &got), "");
  expectSameDictionary(f.dict, back.dict);
  EXPECT_EQ(got.label, "Survey, wave 2");
  EXPECT_EQ(got.weightName, "W");
  EXPECT_EQ(got.creator, "SAVE");
  EXPECT_EQ(back.fileLabel, "Survey, wave 2");
  // The weight is passed to the writer by name; the reader has to turn that name back into a
  // position in the dictionary it has just read.
  EXPECT_EQ(back.weightVar, back.dict.find("W"));
  ASSERT_EQ(back.caseCount(), f.caseCount());
  ASSERT_EQ(back.rowWidth(), f.rowWidth());
  // Comparing bytes demands that numbers return bit for bit, system-missing returns from NULL, and
  // blanks trimmed from strings are put back.
  for (int64_t c = 0; c < f.caseCount(); ++c)
    EXPECT_EQ(std::memcmp(back.row(c), f.row(c), sizeof(Cell8) * f.rowWidth()), 0) << "case " << c + 1;
}

TEST_F(SystemFileTest, StoredFormAsSqliteShowsIt) {
  const fs::path path = dir_ / "form.db";
  // No weight is named here, yet the file table still gets a weight row with an empty value.
  ASSERT_EQ(host::writeSystemFile(path.string(), sample(), {"Lbl", "", "SAVE"}), "");
  EXPECT_EQ(runSql(path, "SELECT key, value FROM file ORDER BY key"), "creator|SAVE\nlabel|Lbl\nweight|\n");
  EXPECT_EQ(runSql(path, "SELECT position, name, width, print_format, write_format FROM variables"),
            "1|AGE|0|F8.2|F10.4\n2|CITY|20|A20|A20\n3|INCOME|0|F12.0|F12.0\n4|W|0|F8.3|F8.3\n"
            "5|CASE_NO|0|F4.0|F4.0\n");
  // CITY has one discrete value, so its second value is NULL; a range such as 5 to 10 for W fills
  // both.
  EXPECT_EQ(runSql(path, "SELECT variable, kind, value1, value2 FROM missing_values "
                         "WHERE variable IN ('CITY', 'W') ORDER BY variable"),
            "CITY|discrete|XX|NULL\nW|range|5.0|10.0\n");
  // The value column holds numbers for some variables and text for others, so the type is asked of
  // the stored value itself.
  EXPECT_EQ(runSql(path, "SELECT typeof(value), label FROM value_labels WHERE variable = 'CITY'"),
            "text|Unknown city\n");
  // Sysmis is NULL; strings keep their text without trailing blanks; the CASE_NO variable has
  // a column apart from the case number.
  EXPECT_EQ(runSql(path, "SELECT case_no, AGE, CITY, CASE_NO_VAR FROM cases WHERE case_no <= 2"),
            "1|34.5|Ann Arbor, Michigan|1.0\n2|NULL||2.0\n");
  // One integer column for the case number comes first, then one column for each variable in
  // dictionary order. CITY takes a single TEXT column although it fills three cells in memory.
  EXPECT_EQ(runSql(path, "SELECT type FROM pragma_table_info('cases')"),
            "INTEGER\nREAL\nTEXT\nREAL\nREAL\nREAL\n");
}

TEST_F(SystemFileTest, DumpPrintsCsvWithSysmisEmpty) {
  const fs::path path = dir_ / "dump.db";
  ASSERT_EQ(host::writeSystemFile(path.string(), sample(), {}), "");
  std::string error;
  // Worked by hand from sample(): INCOME is -AGE, W is 1000 k, CASE_NO is k.
  EXPECT_EQ(host::dumpSystemFileAsCsv(path.string(), error),
            "AGE,CITY,INCOME,W,CASE_NO\n"
            "34.5,\"Ann Arbor, Michigan\",-34.5,1000,1\n"
            ",,,2000,2\n"
            "0.1,XX,-0.1,3000,3\n"
            "1e-300,\"A \"\"quoted\"\" name\",-1e-300,4000,4\n");
  EXPECT_EQ(error, "");
  // An empty result alone could be mistaken for an empty file, so the reason has to be in error.
  EXPECT_EQ(host::dumpSystemFileAsCsv((dir_ / "none.db").string(), error), "");
  EXPECT_NE(error.find("does not exist"), std::string::npos);
}

// One way to spoil a file, with a part of the message that the reader must give for it.
struct Refusal {
  const char* what;
  const char* sql;  // applied to a good file; nullptr: the file is replaced by text
  const char* message;
};

TEST_F(SystemFileTest, ReaderRefusesWhatIsNotAGoodSystemFile) {
  // Each change leaves the rest of the file good, so the message can be traced to it. W already
  // has a range, so a second one is more than a variable may have. The weight row exists even with
  // no weight set, so the UPDATE finds a row to change.
  const Refusal refusals[] = {
      {"text file", nullptr, "not a database"},
      {"missing table", "DROP TABLE value_labels", "no table \"value_labels\""},
      {"no variables", "DELETE FROM variables", "the file holds no variables"},
      {"text in a numeric column", "UPDATE cases SET AGE = 'abc' WHERE case_no = 3",
       "case 3 does not match the dictionary: the value of AGE is not a number"},
      {"string too long", "UPDATE cases SET CITY = 'a string longer than twenty' WHERE case_no = 2",
       "case 2 does not match"},
      {"column missing", "ALTER TABLE cases DROP COLUMN W", "one column for each variable"},
      {"column renamed", "ALTER TABLE cases RENAME COLUMN AGE TO AGE2", "none for AGE"},
      {"column of no variable", "ALTER TABLE cases ADD COLUMN EXTRA REAL", "\"EXTRA\" is no variable"},
      {"variable without its column", "INSERT INTO variables VALUES(6, 'NEW', 0, 'F8.2', 'F8.2', '')",
       "none for NEW"},
      {"no case number", "ALTER TABLE cases RENAME COLUMN case_no TO n", "no column case_no"},
      {"bad format", "UPDATE variables SET print_format = 'F8.x' WHERE name = 'AGE'", "format"},
      {"bad name", "UPDATE variables SET name = 'TWO WORDS' WHERE name = 'AGE'", "not valid"},
      {"label of no variable", "INSERT INTO value_labels VALUES('NOSUCH', 1, 'x')", "NOSUCH"},
      {"too many missing values", "INSERT INTO missing_values VALUES('W', 'range', 1, 2)",
       "more missing values"},
      {"weight not in file", "UPDATE file SET value = 'NOSUCH' WHERE key = 'weight'", "weight"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    const fs::path path = dir_ / "bad.db";
    fs::remove(path);
    if (r.sql) {
      ASSERT_EQ(host::writeSystemFile(path.string(), sample(), {}), "");
      // Had the SQL failed, the file would still be good and the case would test nothing.
      ASSERT_EQ(runSql(path, r.sql), "");
    } else {
      std::ofstream(path) << "AGE,CITY\n1,2\n";
    }
    host::ActiveFile file = sample();  // stands for the active file, which must survive
    std::string error = host::readSystemFile(path.string(), file, nullptr);
    EXPECT_NE(error.find(r.message), std::string::npos) << error;
    // The file passed in began with 4 cases and 5 variables and must still have them after the
    // refusal, so the reader may not replace it before the whole database is accepted.
    EXPECT_EQ(file.caseCount(), 4);
    EXPECT_EQ(file.dict.variableCount(), 5);
  }
}

// Columns are found by name: a cases table whose columns another tool reordered or wrote in
// lower case gives every variable its own values.
TEST_F(SystemFileTest, CaseColumnsAreTakenByNameInAnyOrder) {
  // A table made by CREATE TABLE AS has no primary key, so case_no is then an ordinary column. The
  // last rewrite gives the case number the name CASE_NO, which is also the name of a variable;
  // that variable must still be read from CASE_NO_VAR.
  const char* rewrites[] = {
      "CREATE TABLE c2 AS SELECT W, CITY, case_no, INCOME, CASE_NO_VAR, AGE FROM cases; "
      "DROP TABLE cases; ALTER TABLE c2 RENAME TO cases;",
      "CREATE TABLE c2 AS SELECT CASE_NO_VAR, W, INCOME, CITY, AGE, case_no FROM cases; "
      "DROP TABLE cases; ALTER TABLE c2 RENAME TO cases;",
      "ALTER TABLE cases RENAME COLUMN AGE TO age; ALTER TABLE cases RENAME COLUMN case_no TO CASE_NO;",
  };
  const host::ActiveFile f = sample();
  for (const char* sql : rewrites) {
    SCOPED_TRACE(sql);
    const fs::path path = dir_ / "reordered.db";
    fs::remove(path);
    ASSERT_EQ(host::writeSystemFile(path.string(), f, {}), "");
    ASSERT_EQ(runSql(path, sql), "");
    host::ActiveFile back;
    ASSERT_EQ(host::readSystemFile(path.string(), back, nullptr), "");
    ASSERT_EQ(back.caseCount(), f.caseCount());
    for (int64_t c = 0; c < f.caseCount(); ++c)
      EXPECT_EQ(std::memcmp(back.row(c), f.row(c), sizeof(Cell8) * f.rowWidth()), 0) << "case " << c + 1;
  }
}

// Reading a database another tool left in WAL mode creates nothing beside it and changes
// nothing in it, whatever characters its name holds.
TEST_F(SystemFileTest, ReadingADatabaseInWalModeLeavesNothingBehind) {
  // In the second name, the percent sign, question mark, hash and ampersand have a meaning in an
  // SQLite URI, so a path placed in one without escaping would lead to another file.
  for (const char* name : {"wal.db", "odd name %3F?#&.db"}) {
    SCOPED_TRACE(name);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    const fs::path path = dir_ / name;
    ASSERT_EQ(host::writeSystemFile(path.string(), sample(), {}), "");
    // WAL mode is recorded in the database file and outlasts the connection. Closing the last
    // connection removes the -wal and -shm files, which is why one file is expected next.
    ASSERT_EQ(runSql(path, "PRAGMA journal_mode=WAL"), "wal\n");
    ASSERT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    auto bytes = [&] {
      std::ifstream in(path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes();
    // The second pass shows that the first read left the database readable.
    for (int pass = 0; pass < 2; ++pass) {
      host::ActiveFile back;
      ASSERT_EQ(host::readSystemFile(path.string(), back, nullptr), "");
      EXPECT_EQ(back.caseCount(), 4);
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    // Reading a WAL database normally makes -wal and -shm files beside it; none may appear here.
    EXPECT_EQ(names, std::vector<std::string>{name});
    EXPECT_EQ(bytes(), before);
  }
}

// Cases another program still holds in the -wal file are read.
TEST_F(SystemFileTest, CasesNotYetCheckpointedAreRead) {
  const fs::path path = dir_ / "live.db";
  ASSERT_EQ(host::writeSystemFile(path.string(), sample(), {}), "");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // With automatic checkpoints off, the new AGE of case 1 stays in the -wal file. The connection
  // is left open during the read, since closing the last one would move the change into the main
  // file.
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                                "UPDATE cases SET AGE = 99 WHERE case_no = 1;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  ASSERT_TRUE(fs::exists(dir_ / "live.db-wal"));
  host::ActiveFile back;
  EXPECT_EQ(host::readSystemFile(path.string(), back, nullptr), "");
  ASSERT_EQ(back.caseCount(), 4);
  // The main file still has 34.5 for this case, so 99 proves that the -wal file was read.
  EXPECT_EQ(back.row(0)[0].d, 99.0);
  sqlite3_close(other);
}

TEST_F(SystemFileTest, FailedWriteLeavesTheTargetAndNoTemporary) {
  const fs::path target = dir_ / "old.db";
  std::ofstream(target) << "old content";
  host::ActiveFile f = sample();
  // The dictionary needs 7 cells a row, so a width of 3 makes the write fail while a file already
  // stands at the target.
  f.setRowWidth(3);  // rows no longer match the dictionary
  EXPECT_NE(host::writeSystemFile(target.string(), f, {}), "");
  EXPECT_NE(host::writeSystemFile((dir_ / "missing" / "x.db").string(), sample(), {}), "");
  EXPECT_NE(host::writeSystemFile(dir_.string(), sample(), {}), "");  // a folder
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old content");
  // Old.db alone remains after three failed writes: one with unfit rows, one into a folder that
  // does not exist and one onto a folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(SystemFileTest, WriterAbandonedBeforeCommitRemovesItsTemporary) {
  const fs::path target = dir_ / "t.db";
  {
    // The inner block ends the writer's life without a commit, so its destructor has to clear up.
    host::SystemFileWriter w;
    ASSERT_EQ(w.open(target.string()), "");
    EXPECT_TRUE(fs::exists(w.temporaryPath()));
    // The temporary stands beside the target, so the check for an empty folder at the end covers
    // it.
    EXPECT_EQ(fs::path(w.temporaryPath()).parent_path(), dir_);
    ASSERT_EQ(w.writeDictionary(sample().dict, {}), "");
    // A second dictionary is refused, and the clearing up must work after that refusal too.
    EXPECT_NE(w.writeDictionary(sample().dict, {}), "");  // only once
  }
  EXPECT_TRUE(fs::is_empty(dir_));
}

// Times a write and a read of a million cases together and checks that every cell survives.
TEST_F(SystemFileTest, AMillionCasesTakeSecondsNotMinutes) {
  host::ActiveFile f;
  for (const char* name : {"TIME", "STATUS", "X"}) {
    host::Variable v;
    v.name = name;
    v.prtfmt = v.wrtfmt = host::DIFENC(5, 8, 2);
    f.dict.add(v);
  }
  f.setRowWidth(3);
  const int64_t n = 1000000;
  // The cells are filled directly, row after row: variable v of case c, both counted from 0, is at
  // 3 * c + v. For case 2, X is at index 8.
  auto& cells = f.cells();
  cells.resize(static_cast<size_t>(3 * n));
  for (int64_t c = 0; c < n; ++c) {
    cells[3 * c].d = static_cast<double>(c) * 0.5;
    cells[3 * c + 1].d = static_cast<double>(c % 2);
    // Every tenth case, from the first on, is system-missing. Most sevenths have no exact binary
    // form and use the full precision of a double, so a value rounded on its way through the file
    // would fail the byte comparison.
    cells[3 * c + 2].d = c % 10 == 0 ? kSysmis : static_cast<double>(c) / 7.0;
  }
  const fs::path path = dir_ / "big.db";
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(host::writeSystemFile(path.string(), f, {}), "");
  host::ActiveFile back;
  ASSERT_EQ(host::readSystemFile(path.string(), back, nullptr), "");
  // The clock is read before the comparison, so checking the cells does not count. A steady clock
  // is not affected by changes to the system time.
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(back.caseCount(), n);
  EXPECT_EQ(std::memcmp(back.cells().data(), cells.data(), cells.size() * sizeof(Cell8)), 0);
  EXPECT_LT(seconds, 60.0);  // a row-by-row commit would take hours
  RecordProperty("seconds", std::to_string(seconds));
}

}  // namespace
