// Scratch files, the direct-access work file, FILREF and output units over whole commands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/session.h"
#include "host/sysfile.h"
#include "host/tokens.h"
#include "file_size_limit.h"
#include "open_files.h"

namespace {

namespace fs = std::filesystem;
using host::theWorkArea;

std::vector<int32_t> messageNumbers() {
  std::vector<int32_t> n;
  for (const auto& m : host::messageLog()) n.push_back(m.number);
  return n;
}

std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// The name FINFO2 gives a unit, without its padding.
std::string unitFileName(int32_t unit) {
  host::FINFO2(unit, "        ");
  std::string name(host::CMNIO.iofname, sizeof host::CMNIO.iofname);
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

using velktest::FileSizeLimit;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::endCommand();
    host::clearMessageLog();
    host::clearInternalNotes();
    host::activeFile().reset();
    char pattern[] = "/tmp/velk-files-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    begin("CMD");
  }
  void TearDown() override {
    if (stream_ != 0) host::SSDELS(theWorkArea(), stream_);
    host::endCommand();
    host::activeFile().reset();
    host::clearMessageLog();
    host::clearInternalNotes();
    fs::remove_all(dir_);
  }
  // Begins a new command "CMD <text>" with its second token current on a stream.
  void begin(const std::string& text) {
    if (stream_ != 0) host::SSDELS(theWorkArea(), stream_);
    host::endCommand();
    host::CommandContext ctx;
    ctx.name = "CMD";
    ctx.lines.push_back({text, 1});
    host::beginCommand(std::move(ctx));
    int32_t status = 0;
    host::SSTACK(theWorkArea(), stream_, true, status);
    host::SSNXT1(theWorkArea(), stream_);
    host::SSNXT1(theWorkArea(), stream_);
  }
  // The entries of the test folder.
  std::vector<std::string> folderEntries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A two-variable active dictionary: X numeric and NAME a 12-character string (two slots).
  static void makeDictionary() {
    host::Variable x;
    x.name = "X";
    x.prtfmt = x.wrtfmt = host::DIFENC(5, 8, 2);
    host::activeFile().dict.add(x);
    host::Variable name;
    name.name = "NAME";
    name.width = 12;
    name.prtfmt = name.wrtfmt = host::DIFENC(1, 12, 0);
    host::activeFile().dict.add(name);
  }
  // FILREF on the current token, then FOPEN2 in output mode; returns the unit.
  int32_t openOutput(int32_t& status) {
    int32_t unit = 0;
    host::FILREF(theWorkArea(), stream_, unit, 2, 0, 9, status);
    if (status != 0) return unit;
    host::CMNIO.ciomod = 2;
    host::FOPEN2(unit, 2, status);
    return unit;
  }
  // Opens an output unit for `path` in a new command and writes the two-variable dictionary.
  int32_t openWithDictionary(const fs::path& path, int32_t weight = 0) {
    begin("CMD '" + path.string() + "'");
    int32_t status = -1;
    int32_t unit = openOutput(status);
    EXPECT_EQ(status, 0);
    host::CMNGLB.wgtvar = weight;
    host::SVDIC(unit, false, true, false);
    host::CMNGLB.wgtvar = 0;
    return unit;
  }
  // One case of the two-variable dictionary: X, then NAME's 16 bytes.
  static std::vector<host::Cell8> caseSlots(double x, const char* name) {
    std::vector<host::Cell8> slots(3);
    slots[0].d = x;
    std::memset(slots[1].c, ' ', 16);
    std::memcpy(slots[1].c, name, std::strlen(name));
    return slots;
  }

  fs::path dir_;
  int32_t stream_ = 0;
};

// ---- Sequential scratch file ----

TEST_F(FilesTest, ScratchReadsBackWhatWasWrittenInMixedPieces) {
  const int32_t unit = host::CMNGLB.seqfcb;
  host::WOPEN2(unit);
  std::vector<double> d(1000);
  std::iota(d.begin(), d.end(), 0.5);
  std::vector<float> f = {1.5f, -2.25f, 3.0f};
  for (int r = 0; r < 1000; ++r) {  // a record in two pieces, as a case record is written
    host::FBWRIT(unit, &d[r], 1, 8, false);
    host::FBWRIT(unit, f.data(), 3, 4, false);
  }
  host::FRWIND(unit);
  for (int r = 0; r < 1000; ++r) {
    double x = 0;
    float g[3] = {};
    bool end = true;
    host::FBREAD(unit, &x, 1, 8, false, end);
    ASSERT_FALSE(end);
    host::FBREAD(unit, g, 3, 4, end);
    ASSERT_FALSE(end);
    ASSERT_EQ(x, d[r]);
    ASSERT_EQ(std::vector<float>(g, g + 3), f);
  }
  EXPECT_TRUE(host::messageLog().empty());
}

struct EndCase {
  int32_t writtenDoubles;
  int32_t readCount;  // doubles asked for after one double was read
  bool end;
  bool reports755;
};

TEST_F(FilesTest, ScratchEndIsQuietOnlyExactlyAtTheEnd) {
  const EndCase cases[] = {
      {3, 2, false, false},  // enough remains
      {3, 3, true, true},    // two remain, three asked: the file ends early
      {1, 1, true, false},   // exactly at the end
      {2, 2, true, true},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.writtenDoubles) + " written, " + std::to_string(c.readCount) + " read");
    host::clearMessageLog();
    const int32_t unit = host::CMNGLB.seqfcb;
    host::WOPEN2(unit);
    std::vector<double> out(static_cast<size_t>(c.writtenDoubles), 7.0);
    host::FBWRIT(unit, out.data(), c.writtenDoubles, 8, false);
    host::FRWIND(unit);
    double first = 0;
    bool end = false;
    host::FBREAD(unit, &first, 1, 8, false, end);
    ASSERT_FALSE(end);
    std::vector<double> in(static_cast<size_t>(c.readCount), -1.0);
    host::FBREAD(unit, in.data(), c.readCount, 8, false, end);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(messageNumbers(), c.reports755 ? std::vector<int32_t>{755} : std::vector<int32_t>{});
    if (c.end) {  // the buffer is left as it was
      EXPECT_EQ(in, std::vector<double>(static_cast<size_t>(c.readCount), -1.0));
    }
    host::WCLOS2(unit);
  }
}

TEST_F(FilesTest, ScratchRewriteEndsTheFileAfterTheLastValueWritten) {
  const int32_t unit = host::CMNGLB.seqfcb;
  host::WOPEN2(unit);
  std::vector<double> ten(10);
  std::iota(ten.begin(), ten.end(), 1.0);
  host::FBWRIT(unit, ten.data(), 10, 8, true);
  host::FRWIND(unit);
  double three[3] = {30, 20, 10};
  host::FBWRIT(unit, three, 3, 8, true);
  host::FRWIND(unit);
  double back[3] = {};
  bool end = false;
  host::FBREAD(unit, back, 3, 8, end);
  EXPECT_FALSE(end);
  EXPECT_EQ(std::vector<double>(back, back + 3), std::vector<double>(three, three + 3));
  double more = 0;
  host::FBREAD(unit, &more, 1, 8, end);
  EXPECT_TRUE(end);
  EXPECT_TRUE(host::messageLog().empty());
}

TEST_F(FilesTest, ScratchWOPEN2StartsEmptyAndFilesGoAtCommandEnd) {
  const int32_t unit = host::CMNGLB.seqfcb;
  host::WOPEN2(unit);
  double x = 1;
  host::FBWRIT(unit, &x, 1, 8, false);
  host::WOPEN2(unit);  // an earlier record is never read back
  bool end = false;
  host::FBREAD(unit, &x, 1, 8, end);
  EXPECT_TRUE(end);
  EXPECT_TRUE(host::messageLog().empty());

  const std::string path = unitFileName(unit);
  ASSERT_FALSE(path.empty());
  EXPECT_FALSE(fs::exists(path));  // unnamed at once, reached through its descriptor
  EXPECT_NE(velktest::openFileOnceNamed(path), "");
  EXPECT_TRUE(fs::equivalent(fs::path(path).parent_path(), fs::temp_directory_path()));
  host::endCommand();
  EXPECT_EQ(velktest::openFileOnceNamed(path), "");

  begin("CMD");
  host::WOPEN2(host::CMNGLB.seqfcb);
  const std::string second = unitFileName(host::CMNGLB.seqfcb);
  host::WCLOS2(host::CMNGLB.seqfcb);
  EXPECT_EQ(velktest::openFileOnceNamed(second), "");
}

TEST_F(FilesTest, ScratchHoldsMoreThanItsBufferInAnyPieceSize) {
  const int32_t unit = host::CMNGLB.seqfcb;
  host::WOPEN2(unit);
  const int32_t n = 600000;  // several buffers full
  std::vector<double> values(n);
  std::iota(values.begin(), values.end(), 0.0);
  host::FBWRIT(unit, values.data(), 1000, 8, false);             // small pieces ...
  host::FBWRIT(unit, values.data() + 1000, n - 1000, 8, false);  // ... and one larger than the buffer
  host::FRWIND(unit);
  std::vector<double> back(n);
  bool end = false;
  host::FBREAD(unit, back.data(), n - 7, 8, end);
  ASSERT_FALSE(end);
  for (int32_t k = n - 7; k < n; ++k) host::FBREAD(unit, &back[k], 1, 8, end);
  EXPECT_FALSE(end);
  EXPECT_EQ(back, values);
}

TEST_F(FilesTest, ScratchWriteFailureIsReportedOnce) {
  const int32_t unit = host::CMNGLB.seqfcb;
  host::WOPEN2(unit);
  std::vector<double> block(1 << 17, 1.0);  // 1 MiB per call
  {
    FileSizeLimit limit(1 << 20);
    for (int k = 0; k < 4; ++k) host::FBWRIT(unit, block.data(), static_cast<int32_t>(block.size()), 8, false);
    host::FRWIND(unit);
  }
  EXPECT_EQ(messageNumbers(), std::vector<int32_t>{754});
  EXPECT_TRUE(host::CMNGLB.errflag);
}

// ---- Direct-access work file ----

TEST_F(FilesTest, WorkFileRecordsAreNumberedFromOneAndExtendable) {
  const int32_t unit = host::CMNGLB.iodawk;
  host::FINFO2(unit, "WORKFILE");
  EXPECT_EQ(host::CMNIO.ciomod, 0);
  host::CMNIO.ciomod = 4;
  host::CMNIO.ciorecl = 3 * 8;
  int32_t status = -1;
  host::FOPEN2(unit, 2, status);
  ASSERT_EQ(status, 0);
  int32_t r1 = -1, r2 = -1;
  host::FDLOAD(unit, r1, 5, 4, r2);
  EXPECT_EQ(r1, 0);
  EXPECT_EQ(r2, 0);
  const std::string path = unitFileName(unit);
  EXPECT_EQ(host::CMNIO.ciomod, 4);
  EXPECT_EQ(host::CMNIO.ciorecl, 24);
  host::CMNIO.ciomod = 5;
  host::FOPEN2(unit, 2, status);
  ASSERT_EQ(status, 0);
  host::FDXTND(unit, 1, 4);  // records 1..5

  for (int32_t r = 1; r <= 5; r += 2) {
    double rec[3] = {r * 1.0, r * 10.0, r * 100.0};
    host::FDUPDT(unit, rec, 3, 8, r);
  }
  for (int32_t r = 1; r <= 5; ++r) {
    double rec[3] = {-1, -1, -1};
    bool qerr = true;
    host::FDREAD(unit, rec, 3, 8, r, qerr);
    ASSERT_FALSE(qerr);
    double expect = r % 2 == 1 ? r : 0.0;  // records never written read as zeros
    EXPECT_EQ(rec[0], expect);
    EXPECT_EQ(rec[2], expect * 100);
  }
  for (int32_t r : {0, 6}) {
    double rec[3];
    bool qerr = false;
    host::FDREAD(unit, rec, 3, 8, r, qerr);
    EXPECT_TRUE(qerr) << r;
  }
  bool qerr = false;
  double wide[4];
  host::FDREAD(unit, wide, 4, 8, 1, qerr);  // more than a record
  EXPECT_TRUE(qerr);
  EXPECT_TRUE(host::messageLog().empty());

  EXPECT_NE(velktest::openFileOnceNamed(path), "");
  host::FICLOS(unit);
  EXPECT_EQ(velktest::openFileOnceNamed(path), "");
  host::FICLOS(unit);  // harmless twice
  host::FDREAD(unit, wide, 3, 8, 1, qerr);
  EXPECT_TRUE(qerr);
  host::FINFO2(unit, "WORKFILE");
  EXPECT_EQ(host::CMNIO.ciomod, 0);
}

TEST_F(FilesTest, WorkFileUpdateBeyondTheFileIs757) {
  const int32_t unit = host::CMNGLB.iodawk;
  host::CMNIO.ciomod = 4;
  host::CMNIO.ciorecl = 16;
  int32_t status = -1;
  host::FOPEN2(unit, 2, status);
  int32_t r = 0;
  host::FDLOAD(unit, r, 5, 4, r);
  double rec[2] = {1, 2};
  host::FDUPDT(unit, rec, 2, 8, 1);
  EXPECT_TRUE(host::messageLog().empty());
  host::FDUPDT(unit, rec, 2, 8, 2);
  EXPECT_EQ(messageNumbers(), std::vector<int32_t>{757});
  EXPECT_EQ(host::messageLog()[0].severity, 3);
  host::FICLOS(unit);

  host::clearMessageLog();
  host::FDUPDT(unit, rec, 2, 8, 1);  // not open
  EXPECT_EQ(messageNumbers(), std::vector<int32_t>{757});
}

TEST_F(FilesTest, WorkFileOpenRefusals) {
  const int32_t unit = host::CMNGLB.iodawk;
  int32_t status = 0;
  host::CMNIO.ciomod = 5;  // update before it was created
  host::FOPEN2(unit, 2, status);
  EXPECT_EQ(status, 756);
  host::CMNIO.ciomod = 4;
  host::CMNIO.ciorecl = 0;  // no record length
  host::FOPEN2(unit, 2, status);
  EXPECT_EQ(status, 756);

  host::FIOER1(unit, 0, -4);
  EXPECT_TRUE(host::messageLog().empty());
  host::FIOER1(unit, 756, -4);
  ASSERT_EQ(messageNumbers(), std::vector<int32_t>{756});
  EXPECT_EQ(host::messageLog()[0].severity, 3);
}

TEST_F(FilesTest, WorkFileWriteFailureIsReportedNotLost) {
  const int32_t unit = host::CMNGLB.iodawk;
  host::CMNIO.ciomod = 4;
  host::CMNIO.ciorecl = 1 << 16;
  int32_t status = -1;
  host::FOPEN2(unit, 2, status);
  ASSERT_EQ(status, 0);
  host::FDXTND(unit, 0, 64);  // 4 MiB of records
  std::vector<double> rec(8192, 3.0);
  {
    FileSizeLimit limit(1 << 20);
    host::FDUPDT(unit, rec.data(), 8192, 8, 1);   // inside the limit
    host::FDUPDT(unit, rec.data(), 8192, 8, 40);  // past it
  }
  EXPECT_EQ(messageNumbers(), std::vector<int32_t>{757});
  host::FICLOS(unit);
}

TEST_F(FilesTest, WorkFileLeftOpenIsDeletedAtCommandEnd) {
  host::CMNIO.ciomod = 4;
  host::CMNIO.ciorecl = 8;
  int32_t status = -1;
  host::FOPEN2(host::CMNGLB.iodawk, 2, status);
  const std::string path = unitFileName(host::CMNGLB.iodawk);
  ASSERT_FALSE(fs::exists(path));
  ASSERT_NE(velktest::openFileOnceNamed(path), "");
  host::endCommand();
  EXPECT_EQ(velktest::openFileOnceNamed(path), "");
}

// ---- The work file's page cache ----
//
// Records are cached in pages of about 1 MiB (13107 records of 80 bytes) and at most 16 pages
// stay in memory, so the larger files below are written back page by page while in use.

constexpr int32_t kRecordDoubles = 10;  // 80-byte records: pages do not end on a power of two
constexpr int32_t kRecordsPerPage = (1 << 20) / (kRecordDoubles * 8);

// Creates the command's work file with `records` zeroed records; returns its unit.
int32_t openWorkFile(int32_t records, int32_t recordBytes = kRecordDoubles * 8) {
  const int32_t unit = host::CMNGLB.iodawk;
  host::CMNIO.ciomod = 4;
  host::CMNIO.ciorecl = recordBytes;
  int32_t status = -1;
  host::FOPEN2(unit, 2, status);
  EXPECT_EQ(status, 0);
  int32_t r1 = 0, r2 = 0;
  host::FDLOAD(unit, r1, 5, 4, r2);
  host::CMNIO.ciomod = 5;
  host::FOPEN2(unit, 2, status);
  EXPECT_EQ(status, 0);
  if (records > 1) host::FDXTND(unit, 1, records - 1);
  return unit;
}

// The record the tests write as `r`: cell k holds r * 100 + k + `version` / 4.
std::vector<double> recordValues(int32_t r, int32_t version = 0) {
  std::vector<double> v(kRecordDoubles);
  for (int32_t k = 0; k < kRecordDoubles; ++k) v[k] = r * 100.0 + k + version / 4.0;
  return v;
}

std::vector<double> readRecord(int32_t unit, int32_t r, bool& qerr) {
  std::vector<double> v(kRecordDoubles, -1.0);
  host::FDREAD(unit, v.data(), kRecordDoubles, 8, r, qerr);
  return v;
}

void writeRecord(int32_t unit, int32_t r, int32_t version = 0) {
  host::FDUPDT(unit, recordValues(r, version).data(), kRecordDoubles, 8, r);
}

TEST_F(FilesTest, WorkFileCacheReadsBackEveryRecordAcrossManyPages) {
  const int32_t n = 20 * kRecordsPerPage + 17;  // more pages than the cache holds
  const int32_t unit = openWorkFile(n);
  // Odd records on one pass and even ones on the next, so every page leaves the cache and
  // comes back; then every 1000th record twice more, and one in each page only in part.
  for (int32_t r = 1; r <= n; r += 2) writeRecord(unit, r);
  for (int32_t r = 2; r <= n; r += 2) writeRecord(unit, r);
  for (int32_t r = 1000; r <= n; r += 1000) {
    writeRecord(unit, r, 1);
    writeRecord(unit, r, 2);
  }
  for (int32_t page = 0; page < 20; ++page) {
    const double first[2] = {-5.0, -6.0};  // the first two cells of the page's last record
    host::FDUPDT(unit, first, 2, 8, (page + 1) * kRecordsPerPage);
  }
  ASSERT_TRUE(host::messageLog().empty());
  for (int32_t r = 1; r <= n; ++r) {
    bool qerr = true;
    const std::vector<double> got = readRecord(unit, r, qerr);
    ASSERT_FALSE(qerr) << r;
    std::vector<double> want = recordValues(r, r % 1000 == 0 ? 2 : 0);
    if (r % kRecordsPerPage == 0) want[0] = -5.0, want[1] = -6.0;
    ASSERT_EQ(got, want) << "record " << r;
  }
  // The last page came back into memory that held another: the records it gains are zeros.
  host::FDXTND(unit, n, 5);
  for (int32_t r = n + 1; r <= n + 5; ++r) {
    bool qerr = true;
    EXPECT_EQ(readRecord(unit, r, qerr), std::vector<double>(kRecordDoubles, 0.0)) << r;
    EXPECT_FALSE(qerr);
  }
  host::FICLOS(unit);
  EXPECT_TRUE(host::messageLog().empty());
}

TEST_F(FilesTest, WorkFileCacheKeepsTheLastOfSeveralUpdatesInOnePage) {
  const int32_t unit = openWorkFile(100);
  struct Update {
    int32_t record, version;
  };
  const Update updates[] = {{5, 1}, {6, 1}, {5, 2}, {100, 1}, {5, 3}, {1, 1}, {100, 2}};
  for (const Update& u : updates) writeRecord(unit, u.record, u.version);
  const Update expected[] = {{1, 1}, {5, 3}, {6, 1}, {100, 2}, {50, -1}};  // -1: never written
  for (const Update& e : expected) {
    bool qerr = true;
    const std::vector<double> got = readRecord(unit, e.record, qerr);
    EXPECT_FALSE(qerr);
    EXPECT_EQ(got, e.version < 0 ? std::vector<double>(kRecordDoubles, 0.0)
                                 : recordValues(e.record, e.version))
        << "record " << e.record;
  }
  EXPECT_TRUE(host::messageLog().empty());
  host::FICLOS(unit);
}

TEST_F(FilesTest, WorkFileCacheRefusesRecordsBeyondTheFileUntilItGrows) {
  const int32_t unit = openWorkFile(10);
  writeRecord(unit, 10);  // the page holding records past the end is now cached
  bool qerr = false;
  readRecord(unit, 11, qerr);
  EXPECT_TRUE(qerr);
  readRecord(unit, kRecordsPerPage + 1, qerr);
  EXPECT_TRUE(qerr);
  ASSERT_TRUE(host::messageLog().empty());  // a refused read is for the caller to report
  host::FDXTND(unit, 10, kRecordsPerPage);
  for (int32_t r : {11, kRecordsPerPage + 1, kRecordsPerPage + 10}) {
    qerr = true;
    EXPECT_EQ(readRecord(unit, r, qerr), std::vector<double>(kRecordDoubles, 0.0)) << r;
    EXPECT_FALSE(qerr) << r;
  }
  writeRecord(unit, 11, 1);
  EXPECT_EQ(readRecord(unit, 10, qerr), recordValues(10));
  EXPECT_EQ(readRecord(unit, 11, qerr), recordValues(11, 1));
  readRecord(unit, kRecordsPerPage + 11, qerr);
  EXPECT_TRUE(qerr);
  EXPECT_TRUE(host::messageLog().empty());
  host::FICLOS(unit);
}

TEST_F(FilesTest, WorkFilePagesWrittenBackHoldRecordsWhereTheyBelong) {
  const int32_t n = 20 * kRecordsPerPage;
  const int32_t unit = openWorkFile(n);
  for (int32_t r = 1; r <= n; ++r) writeRecord(unit, r);
  // The first pages have left the cache: the file has record r at byte (r - 1) * 80.
  const std::string path = velktest::openFileOnceNamed(unitFileName(unit));
  ASSERT_EQ(fs::file_size(path), uintmax_t{80} * n);
  std::ifstream in(path, std::ios::binary);
  for (int32_t r : {1, 2, kRecordsPerPage, kRecordsPerPage + 1, 3 * kRecordsPerPage + 5}) {
    std::vector<double> inFile(kRecordDoubles);
    in.seekg(std::streamoff{80} * (r - 1));
    in.read(reinterpret_cast<char*>(inFile.data()), 80);
    EXPECT_EQ(inFile, recordValues(r)) << "record " << r;
  }
  host::FICLOS(unit);
  EXPECT_TRUE(host::messageLog().empty());
}

TEST_F(FilesTest, WorkFileFlushFailureAtCloseIs757) {
  const int32_t n = 8 * kRecordsPerPage;  // fits the cache: nothing is written before FICLOS
  const int32_t unit = openWorkFile(n);
  const std::string path = unitFileName(unit);
  {
    FileSizeLimit limit(1 << 20);
    for (int32_t r = 1; r <= n; ++r) writeRecord(unit, r);
    EXPECT_TRUE(host::messageLog().empty());
    host::FICLOS(unit);
    EXPECT_EQ(messageNumbers(), std::vector<int32_t>{757});
  }
  EXPECT_TRUE(host::CMNGLB.errflag);
  EXPECT_EQ(velktest::openFileOnceNamed(path), "");
}

TEST_F(FilesTest, WorkFileWriteBackFailureIsReportedWhenMetAndLosesNothingSilently) {
  const int32_t n = 30 * kRecordsPerPage;
  const int32_t unit = openWorkFile(n);
  {
    FileSizeLimit limit(1 << 20);
    int32_t reportedAt = 0;
    for (int32_t r = 1; r <= n && reportedAt == 0; ++r) {
      writeRecord(unit, r);
      if (!host::messageLog().empty()) reportedAt = r;
    }
    // Reported while writing, once a page that does not fit had to leave the cache.
    EXPECT_GT(reportedAt, 16 * kRecordsPerPage);
    for (int32_t r = reportedAt + 1; r <= n; ++r) writeRecord(unit, r);
    bool qerr = false;
    readRecord(unit, 1, qerr);  // a record the file does hold: refused, the file is unusable
    EXPECT_TRUE(qerr);
    readRecord(unit, 5 * kRecordsPerPage, qerr);  // one of the pages lost
    EXPECT_TRUE(qerr);
    host::FICLOS(unit);
  }
  EXPECT_EQ(messageNumbers(), std::vector<int32_t>{757});
  EXPECT_TRUE(host::CMNGLB.errflag);
}

TEST_F(FilesTest, WorkFileRecordsTheFileNoLongerHoldsAreRefused) {
  const int32_t unit = openWorkFile(1000);
  fs::resize_file(velktest::openFileOnceNamed(unitFileName(unit)), 0);  // the file cut short behind the cache's back
  bool qerr = false;
  readRecord(unit, 500, qerr);
  EXPECT_TRUE(qerr);
  host::clearMessageLog();
  host::FDUPDT(unit, recordValues(1).data(), kRecordDoubles, 8, 1);  // its page cannot be read
  EXPECT_EQ(messageNumbers(), std::vector<int32_t>{757});
  host::FICLOS(unit);
}

// ---- FILREF ----

TEST_F(FilesTest, FilrefReadsAPathOrAHandleAndReadsPastIt) {
  host::defineFileHandle("coefs", (dir_ / "c.db").string());
  struct Case {
    std::string text;
    int32_t status;
    bool unit;
    std::string next;  // the token current afterwards
  };
  const Case cases[] = {
      {"CMD 'out.db' )", 0, true, ")"},
      {"CMD COEFS )", 0, true, ")"},
      {"CMD coefs )", 0, true, ")"},
      {"CMD NOSUCH )", 751, false, ")"},
      {"CMD '' )", 758, false, ")"},
      {"CMD 12 )", 758, false, "12"},
      {"CMD / X", 758, false, "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    begin(c.text);
    int32_t unit = -1, status = -1;
    host::FILREF(theWorkArea(), stream_, unit, 2, 0, 9, status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(unit != 0, c.unit);
    EXPECT_EQ(std::string(host::tokenText()), c.next);
  }
  begin("CMD");  // at the end of the command
  int32_t unit = -1, status = -1;
  host::FILREF(theWorkArea(), stream_, unit, 2, 0, 9, status);
  EXPECT_EQ(status, 758);
  EXPECT_EQ(unit, 0);
  EXPECT_TRUE(host::messageLog().empty());  // the caller reports the status
}

TEST_F(FilesTest, FinfoGivesAnOutputUnitsNameAsWritten) {
  host::defineFileHandle("TAB", (dir_ / "t.db").string());
  begin("CMD TAB");
  int32_t unit = 0, status = -1;
  host::FILREF(theWorkArea(), stream_, unit, 2, 0, 9, status);
  EXPECT_EQ(unitFileName(unit), (dir_ / "t.db").string());
}

// ---- Output units ----

TEST_F(FilesTest, OutputUnitWritesCasesCutFromTheSlotStream) {
  makeDictionary();
  const fs::path path = dir_ / "out.db";
  std::memset(host::CMAFIL.fillabel, ' ', sizeof host::CMAFIL.fillabel);
  std::memcpy(host::CMAFIL.fillabel, "Coefficients file", 17);
  int32_t unit = openWithDictionary(path, 1);
  int32_t status = -1;
  host::FCLCHN(unit, status);
  EXPECT_EQ(status, 0);
  // Three cases written as 1 + 5 + 3 slots: pieces need not follow case boundaries.
  std::vector<host::Cell8> all;
  for (auto [x, name] : {std::pair{1.5, "LONGER THAN8"}, {host::kSysmis, "b"}, {-2.0, ""}}) {
    auto slots = caseSlots(x, name);
    all.insert(all.end(), slots.begin(), slots.end());
  }
  host::FBWRIT(unit, all.data(), 1, 8, false);
  host::FBWRIT(unit, all.data() + 1, 5, 8, false);
  host::FBWRIT(unit, all.data() + 6, 3, 8, false);
  EXPECT_FALSE(fs::exists(path));  // nothing at the target before the unit is closed
  host::FICLOS(unit);
  host::FICLOS(unit);  // harmless twice
  EXPECT_TRUE(host::messageLog().empty());
  EXPECT_TRUE(host::internalNotes().empty());
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"out.db"});

  host::ActiveFile back;
  host::SystemFileInfo info;
  ASSERT_EQ(host::readSystemFile(path.string(), back, &info), "");
  EXPECT_EQ(info.label, "Coefficients file");
  EXPECT_EQ(info.weightName, "X");
  EXPECT_EQ(info.creator, "CMD");
  ASSERT_EQ(back.caseCount(), 3);
  ASSERT_EQ(back.rowWidth(), 3);
  for (int64_t c = 0; c < 3; ++c)
    EXPECT_EQ(std::memcmp(back.row(c), all.data() + 3 * c, 24), 0) << "case " << c + 1;
}

TEST_F(FilesTest, UnitKeepsItsOwnCopyOfAFileDictionary) {
  makeDictionary();
  const fs::path path = dir_ / "file.db";
  begin("CMD '" + path.string() + "'");
  int32_t handle = 0;
  host::DICRDI(handle);
  int32_t vars[] = {1};
  host::DICRDA(handle, vars, 1, 1);
  int32_t status = -1;
  int32_t unit = openOutput(status);
  host::CMNDIC.dicsel = handle;
  host::SVDIC(unit, false, true, false);
  host::CMNDIC.dicsel = handle;
  host::DICTRU(0);  // the file dictionary is given back before the cases are written
  host::CMNDIC.dicsel = 0;
  double values[] = {4.0, 5.0};
  host::FBWRIT(unit, values, 2, 8, false);
  host::FICLOS(unit);
  std::string error;
  EXPECT_EQ(host::dumpSystemFileAsCsv(path.string(), error), "X\n4\n5\n");
  EXPECT_EQ(error, "");
}

TEST_F(FilesTest, CommandFailingAfterOpenLeavesTheTargetUntouched) {
  makeDictionary();
  const fs::path path = dir_ / "old.db";
  writeBytes(path, "the user's file");
  int32_t unit = openWithDictionary(path);
  auto slots = caseSlots(1.0, "a");
  host::FBWRIT(unit, slots.data(), 3, 8, false);
  host::ERROR(754, 1, 3);  // a later error ends the command before FICLOS
  host::endCommand();
  EXPECT_EQ(readBytes(path), "the user's file");
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"old.db"});  // no temporary left
#ifdef VELK_DEBUG
  EXPECT_FALSE(host::internalNotes().empty());  // the abandoned unit is noted as a leak
#endif
}

TEST_F(FilesTest, TwoUnitsOnOnePathAre753) {
  makeDictionary();
  const fs::path path = dir_ / "same.db";
  begin("CMD '" + path.string() + "' '" + (dir_ / "." / "same.db").string() + "'");
  int32_t status = -1;
  int32_t first = openOutput(status);
  ASSERT_EQ(status, 0);
  int32_t second = openOutput(status);
  EXPECT_EQ(status, 753);
  host::FICLOS(second);
  host::SVDIC(first, false, true, false);
  host::FICLOS(first);
  // Once the first is closed the path may be written again.
  begin("CMD '" + path.string() + "'");
  int32_t third = openOutput(status);
  EXPECT_EQ(status, 0);
  host::FICLOS(third);
}

TEST_F(FilesTest, UnwritablePathIs752AndCreatesNothing) {
  const fs::path missingFolder = dir_ / "no" / "such" / "x.db";
  fs::create_directory(dir_ / "folder.db");
  for (const fs::path& p : {missingFolder, dir_ / "folder.db"}) {
    SCOPED_TRACE(p.string());
    begin("CMD '" + p.string() + "'");
    int32_t status = -1;
    int32_t unit = openOutput(status);
    EXPECT_EQ(status, 752);
    host::FICLOS(unit);
  }
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"folder.db"});
  EXPECT_TRUE(fs::is_empty(dir_ / "folder.db"));
}

TEST_F(FilesTest, FdeletNeverDeletesAFileThatExistedBefore) {
  makeDictionary();
  const fs::path path = dir_ / "keep.db";
  writeBytes(path, "before");
  // Never opened (a syntax-check run): closing and deleting leave the file.
  begin("CMD '" + path.string() + "'");
  int32_t unit = 0, status = -1;
  host::FILREF(theWorkArea(), stream_, unit, 2, 0, 9, status);
  host::FICLOS(unit);
  host::FDELET(unit);
  EXPECT_EQ(readBytes(path), "before");
  // Opened, closed (committed over the file), then deleted: the old file comes back.
  unit = openWithDictionary(path);
  host::FICLOS(unit);
  EXPECT_NE(readBytes(path), "before");
  host::FDELET(unit);
  EXPECT_EQ(readBytes(path), "before");
  host::endCommand();
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"keep.db"});
  // Opened and deleted before closing.
  unit = openWithDictionary(path);
  host::FDELET(unit);
  host::FICLOS(unit);
  EXPECT_EQ(readBytes(path), "before");
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"keep.db"});
}

TEST_F(FilesTest, FdeletRemovesAFileTheCommandCreated) {
  makeDictionary();
  const fs::path path = dir_ / "new.db";
  int32_t unit = openWithDictionary(path);
  host::FICLOS(unit);
  EXPECT_TRUE(fs::exists(path));
  host::FDELET(unit);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(folderEntries().empty());
}

TEST_F(FilesTest, CommittedFileReplacesTheTargetAndLeavesNothingElse) {
  makeDictionary();
  const fs::path path = dir_ / "replace.db";
  writeBytes(path, "old");
  int32_t unit = openWithDictionary(path);
  auto slots = caseSlots(9.0, "z");
  host::FBWRIT(unit, slots.data(), 3, 8, false);
  host::FICLOS(unit);
  host::endCommand();
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"replace.db"});
  std::string error;
  EXPECT_EQ(host::dumpSystemFileAsCsv(path.string(), error), "X,NAME\n9,z\n");
}

TEST_F(FilesTest, UnitWithoutDictionaryCommitsAFileTheReaderRefuses) {
  const fs::path path = dir_ / "empty.db";
  begin("CMD '" + path.string() + "'");
  int32_t status = -1;
  int32_t unit = openOutput(status);
  host::FICLOS(unit);
  ASSERT_TRUE(fs::exists(path));
  host::ActiveFile back;
  std::string error = host::readSystemFile(path.string(), back, nullptr);
  EXPECT_NE(error.find("the file holds no variables"), std::string::npos) << error;
}

TEST_F(FilesTest, PartialCaseAtCloseIsNotedAndDropped) {
  makeDictionary();
  const fs::path path = dir_ / "part.db";
  int32_t unit = openWithDictionary(path);
  auto slots = caseSlots(1.0, "a");
  slots.push_back(slots[0]);
  host::FBWRIT(unit, slots.data(), 4, 8, false);  // one case and one slot
  host::FICLOS(unit);
  ASSERT_EQ(host::internalNotes().size(), 1u);
  EXPECT_EQ(host::internalNotes()[0].rfind("952", 0), 0u);
  std::string error;
  EXPECT_EQ(host::dumpSystemFileAsCsv(path.string(), error), "X,NAME\n1,a\n");
}

TEST_F(FilesTest, OutputWriteFailureKeepsTheTargetAndReports754) {
  makeDictionary();
  const fs::path path = dir_ / "full.db";
  writeBytes(path, "previous");
  int32_t unit = openWithDictionary(path);
  std::vector<host::Cell8> many;
  for (int k = 0; k < 200000; ++k) {
    auto slots = caseSlots(k, "some text");
    many.insert(many.end(), slots.begin(), slots.end());
  }
  {
    FileSizeLimit limit(256 << 10);
    host::FBWRIT(unit, many.data(), static_cast<int32_t>(many.size()), 8, false);
    host::FICLOS(unit);
  }
  EXPECT_EQ(messageNumbers(), std::vector<int32_t>{754});
  EXPECT_EQ(readBytes(path), "previous");
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"full.db"});
}

TEST_F(FilesTest, FiclosIsHarmlessOnUnitsThatAreNotOpen) {
  host::FICLOS(0);
  host::FICLOS(host::CMNGLB.iodawk);
  host::FICLOS(host::CMNGLB.seqfcb);
  host::FICLOS(123456);
  host::FDELET(0);
  EXPECT_TRUE(host::messageLog().empty());
  EXPECT_TRUE(host::internalNotes().empty());
}

}  // namespace
