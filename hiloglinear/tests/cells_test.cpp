// The observed table of a split group: counted from the group's rows on the worker threads or
// case by case, the same counts and cell-weight means to the last bit, at any thread count.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "hiloglinear/fit/hl_cells.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/listing.h"
#include "host/parallel.h"
#include "host/session.h"
#include "host/workarea.h"
#include "processor/processor.h"

namespace hiloglinear {
namespace {

std::ostringstream& sink() {
  static std::ostringstream s;
  return s;
}

struct Table {
  std::vector<double> obs, cw;
  HlCaseCounts n;
  bool handedOver = false;  // the rows came from HlCountGroupRows
};

// One pass over the active file (no split groups) into the 2 x 2 x 4 table of status, x2 and
// h, cell weights from c: the group's rows handed over when rowsAtOnce, else case by case.
Table countPass(bool rowsAtOnce) {
  host::CommandContext ctx;
  ctx.name = "HILOGLINEAR";
  ctx.file = "test";
  ctx.lines.push_back({"HILOGLINEAR", 1});
  host::beginCommand(std::move(ctx));
  host::WorkArea& wa = host::theWorkArea();
  const host::Dictionary& d = host::activeFile().dict;
  const std::array<int32_t, 3> facvar{d.find("STATUS"), d.find("X2"), d.find("H")};
  const std::array<int32_t, 3> lomin{-1, -1, -1}, nlev{2, 2, 4};  // levels 0-1, 0-1, 0-3
  const HlCellRules rules{3,     facvar.data(),       lomin.data(), nlev.data(),
                          false, host::CMNGLB.wgtvar, d.find("C")};
  Table t;
  t.obs.assign(16, 0.0);
  t.cw.assign(16, 1.0);
  host::OBINIT(wa);
  host::OBPINI(wa);
  host::setPassWeights(host::PassWeights::All);
  for (bool first = true;; first = false) {
    host::OBSERV(wa);
    if (host::CMNGLB.eofflag || host::CMNGLB.grpbreak) break;
    HlRowsStop stop = HlRowsStop::none;
    if (first && rowsAtOnce && HlCountGroupRows(wa, rules, t.obs, t.cw, t.n, stop)) {
      t.handedOver = true;
      EXPECT_EQ(stop, HlRowsStop::none);
      continue;
    }
    const double w = host::CMNGLB.wgtvar != 0 ? host::CMNGLB.casewt : 1.0;
    EXPECT_EQ(HlCountCase(&wa.cell(host::Idx8{host::CMNGLB.casepos}), w, rules, t.obs, t.cw,
                          t.n, wa),
              HlRowsStop::none);
  }
  host::OBPEND(wa);
  host::endCommand();
  return t;
}

TEST(HlCells, RowsOnTheWorkerThreadsCountAsCaseByCase) {
  // 30,000 cases, several pieces of rows: whole case weights, fractional cell weights, cases
  // missing (h where g is 0) and out of range. Counts of tests/r/hiloglinear_chunks.R.
  host::listing().setTextStream(&sink());
  velk::runCommandText("LOAD CSV FILE = '" + std::string(VELK_TEST_DATA) +
                       "/cox/chunks.csv'.\nCASEWEIGHT w.\nCALCULATE c = 1 + x1 * x1.\n"
                       "CALCULATE h = x3 / g.\n");
  sink().str("");
  const Table one = countPass(false);
  EXPECT_FALSE(one.handedOver);
  EXPECT_EQ(one.n.accepted, 8785);
  EXPECT_EQ(one.n.outOfRange, 6264);
  EXPECT_EQ(one.n.missing, 14951);
  EXPECT_EQ(one.n.weighted, 17389.0);
  for (const int32_t threads : {1, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    host::setWorkerThreads(threads);
    const Table many = countPass(true);
    EXPECT_TRUE(many.handedOver);
    EXPECT_EQ(many.obs, one.obs);
    EXPECT_EQ(many.cw, one.cw);  // bit for bit: the means are added in case order
    EXPECT_EQ(many.n.accepted, one.n.accepted);
    EXPECT_EQ(many.n.outOfRange, one.n.outOfRange);
    EXPECT_EQ(many.n.missing, one.n.missing);
    EXPECT_EQ(many.n.weighted, one.n.weighted);
  }
  host::setWorkerThreads(0);
}

}  // namespace
}  // namespace hiloglinear
