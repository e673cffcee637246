// The sort of the scratch-file store: the exits' record protocol, interrupts, sort failures,
// and the in-place fallback sort of the memory store.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cases_fixture.h"
#include "coxreg/cases/memory_store.h"
#include "coxreg/cases/scratch_store.h"
#include "coxreg/command/cox_block.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/pool.h"
#include "host/session.h"
#include "host/sort.h"

namespace {

using namespace coxtest;
using cox::CXBLK;

// The exits are tested in two ways: CXEXSI and CXEXSO called by hand on a small work file, and the
// whole load, prepare and then loadGroups, with a fault set between the two steps. The exits are
// given no record number; the place in the file is kept in CXBLK.recno, so the order of the calls
// matters.
class SortExitsTest : public CoxCasesTest {
 protected:
  // A work file of three records of recl 6 (one design value), record r holding r * 10.
  void makeWorkFile() {
    host::CommandContext ctx;
    ctx.name = "COXREG";
    host::beginCommand(ctx);
    CXBLK.recl = 6;
    CXBLK.ncases = 3;
    ASSERT_TRUE(cox::cxopnf(1, 3));
    for (int32_t r = 1; r <= 3; ++r) {
      // All six cells hold the same value, so any cell tells which record was read: 10, 20 or 30.
      std::vector<double> rec(6, r * 10.0);
      ASSERT_TRUE(cox::writeScratchRecord(r, rec.data()));
    }
  }
  ModelSpec externalModel() {
    makeFile({numeric("TIME"), numeric("STATUS"), numeric("X")},
             {{num(4), num(1), num(0)}, {num(2), num(1), num(1)}, {num(3), num(0), num(2)}});
    ModelSpec m{"TIME", "STATUS", "", {1.0}, {{"X"}}, {}};
    m.external = true;
    return m;
  }
};

TEST_F(SortExitsTest, InputExitHandsOverEveryRecordThenEnds) {
  makeWorkFile();
  std::vector<double> buffer(6);
  int32_t unused = 0, cells = 6;
  for (int32_t r = 1; r <= 3; ++r) {
    EXPECT_EQ(CXEXSI(unused, buffer.data(), cells), 0);
    EXPECT_EQ(buffer[0], r * 10.0);
  }
  EXPECT_EQ(CXEXSI(unused, buffer.data(), cells), 1);
  EXPECT_EQ(CXBLK.recno, 0) << "so that the output exit writes from record 1";
  // Record 1 held 10 until now, so reading back 7 proves that the first output call wrote there
  // and not after record 3.
  buffer.assign(6, 7.0);
  EXPECT_EQ(CXEXSO(unused, buffer.data(), cells), 0);
  std::vector<double> back(6);
  ASSERT_TRUE(cox::readScratchRecord(1, back.data()));
  EXPECT_EQ(back[0], 7.0);
}

TEST_F(SortExitsTest, ExitsReportAnInterrupt) {
  makeWorkFile();
  std::vector<double> buffer(6);
  int32_t unused = 0, cells = 6;
  host::test::interruptAtCall(1);
  EXPECT_EQ(CXEXSI(unused, buffer.data(), cells), 14);
  host::test::interruptAtCall(1);
  EXPECT_EQ(CXEXSO(unused, buffer.data(), cells), 14);
  host::test::interruptAtCall(0);
  bool pending = false;
  host::ATNCHK(pending);
  if (pending) {
    EXPECT_THROW(host::ATNJMP(wa()), host::Interrupt);
  }
}

TEST_F(SortExitsTest, InterruptDuringTheSortAbandonsTheCommand) {
  ASSERT_TRUE(prepare(externalModel()));
  // Set only after prepare, so that the interrupt falls in the load.
  host::test::interruptAtCall(1);
  EXPECT_THROW(loadGroups(), host::Interrupt);
  host::test::interruptAtCall(0);
  EXPECT_TRUE(messageLogged(961));
}

TEST_F(SortExitsTest, FailedSortIsAnError) {
  ASSERT_TRUE(prepare(externalModel()));
  host::setSortMemoryBudget(64);  // a few records, then run files, whose writes fail
  host::test::failSortRunWrites(true);
  const auto groups = loadGroups();
  host::test::failSortRunWrites(false);
  host::setSortMemoryBudget(0);
  EXPECT_TRUE(groups.empty());
  // The number is 5817 plus the sort's own code, so a sort that failed for another reason would
  // not pass here.
  EXPECT_TRUE(messageLogged(5817 + host::kSortNoRoom));
  EXPECT_TRUE(host::CMNGLB.errflag);
}

TEST_F(SortExitsTest, WorkFileThatCannotBeOpenedStopsTheCommand) {
  ASSERT_TRUE(prepare(externalModel()));
  CXBLK.recl = 0;  // a record length the host cannot create a file for
  const auto groups = loadGroups();
  EXPECT_TRUE(groups.empty());
  EXPECT_TRUE(host::CMNGLB.errflag);
  EXPECT_TRUE(messageLogged(756));
  EXPECT_EQ(CXBLK.recno, 0) << "nothing was written";
  host::clearInternalNotes();  // the host notes the unusable record length
}

TEST_F(SortExitsTest, MemorySortWithoutRoomForKeysSortsInPlace) {
  host::CommandContext ctx;
  ctx.name = "COXREG";
  host::beginCommand(ctx);
  host::SPLINI(wa());
  std::mt19937 random(7);
  const int32_t n = 500, ncovar = 2;
  std::vector<int32_t> cstat(n), cseq(n);
  std::vector<double> cwgt(n, 1.0), cdata(size_t(n) * (ncovar + 1));
  std::vector<host::Cell8> strata(n);
  for (int32_t k = 0; k < n; ++k) {
    cstat[k] = int32_t(random() % 2);
    cseq[k] = k + 1;
    strata[k].d = double(random() % 3);
    cdata[size_t(k) * (ncovar + 1)] = k;
    // 3 strata, 2 statuses and 20 values make 120 combinations for 500 cases, so many cases agree
    // in all three and only the sequence number can order them.
    cdata[size_t(k) * (ncovar + 1) + ncovar] = double(random() % 20);  // many ties
  }
  // Each run sorts fresh copies of the arrays, so both start from the same order. m only points
  // into the copies, and q therefore holds the sorted sequence numbers afterwards.
  auto sorted = [&](bool roomForKeys) {
    std::vector<int32_t> s = cstat, q = cseq;
    std::vector<double> w = cwgt, d = cdata;
    std::vector<host::Cell8> st = strata;
    cox::MemoryCases m{ncovar, s.data(), w.data(), d.data(), q.data(), st.data()};
    if (!roomForKeys) host::test::failRequest(1);
    cox::cxsedm(n, m, false);
    host::test::clearAllocationFaults();
    // Strictly below 0: no two neighbours may compare equal. With such an order there is one right
    // result, which is why the two runs can be compared number by number.
    for (int32_t k = 1; k < n; ++k) EXPECT_LT(cox::CxCompareMemoryCases(k, k + 1, m, false), 0);
    // Column 0 was set to k and the sequence number to k + 1, so the two still differ by 1 if a
    // row's parts moved as one.
    for (int32_t k = 1; k <= n; ++k) EXPECT_EQ(m.column(k)[0], q[k - 1] - 1) << "rows move together";
    return q;
  };
  EXPECT_EQ(sorted(false), sorted(true));
}

}  // namespace
