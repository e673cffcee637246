// Loading a large split group into the COXREG case stores: the data pass, the sort, the
// marking of event times and the centring, for the memory store and the EXTERNAL scratch-file
// store, with the work-area memory the memory store keeps.
//   cox_store_bench [cases (default 1000000)] [memory]   ("memory": the memory store only)
#include <sys/resource.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bench/cpu_seconds.h"
#include "coxreg/cases/categories.h"
#include "coxreg/cases/data_pass.h"
#include "coxreg/cases/design_columns.h"
#include "coxreg/cases/memory_store.h"
#include "coxreg/cases/scratch_store.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/command/parser.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/pool.h"
#include "host/session.h"
#include "host/tempmat.h"

namespace {

// Measures what it costs to load one generated file into the two COXREG case stores. main fills
// the active file once, then run takes a whole command through parsing, category setup and the
// store build, first in memory and then, unless told otherwise, with EXTERNAL. Both runs go
// through the shared work area, the CXBLK block and the error flag, so the setup calls in run must
// keep their order. The memory run comes first because its growth in peak memory is measured
// against the peak just after the file was made.
constexpr int kCovariates = 10;

// The peak of the process so far, which never falls; Linux gives it in KiB.
long maxRssKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// TIME STATUS X1..X10: times with ties, about 70% events.
void makeFile(int64_t n) {
  host::ActiveFile& f = host::activeFile();
  f.reset();
  auto add = [&](const std::string& name) {
    host::Variable v;
    v.name = name;
    v.prtfmt = v.wrtfmt = host::DIFENC(5, 8, 2);
    f.dict.add(v);
  };
  add("TIME");
  add("STATUS");
  // The order of the add calls fixes the columns: TIME is row[0], STATUS row[1] and X1 row[2], as
  // the loop below fills them.
  for (int j = 1; j <= kCovariates; ++j) add("X" + std::to_string(j));
  f.setRowWidth(f.dict.size());
  f.reserveRows(n);
  // The fixed seed gives the same cases on each start, so timings can be compared.
  std::mt19937_64 random(42);
  // With 1,000,000 cases and 5000 possible times, about 200 cases share each time.
  std::uniform_int_distribution<int> time(1, 5000);
  std::uniform_real_distribution<double> x(-1.0, 1.0);
  std::vector<host::Cell8> row(static_cast<size_t>(f.rowWidth()));
  for (int64_t c = 0; c < n; ++c) {
    row[0].d = time(random);
    row[1].d = random() % 10 < 7 ? 1.0 : 0.0;
    for (int j = 0; j < kCovariates; ++j) row[2 + j].d = x(random);
    f.appendRow(row.data());
  }
}

struct Result {
  double prepass = 0, load = 0;
  int64_t storeBytes = 0;
  int32_t ncases = 0;
};

// Runs one COXREG command up to the finished store and returns its times and sizes. A rejected
// command ends the program, while an error in the store build is only reported.
Result run(bool external) {
  host::CommandContext ctx;
  ctx.name = "COXREG";
  std::string body = "COXREG TIME WITH";
  for (int j = 1; j <= kCovariates; ++j) body += " X" + std::to_string(j);
  body += " /STATUS=STATUS(1)";
  if (external) body += " /EXTERNAL";
  ctx.lines.push_back({body, 1});
  host::beginCommand(std::move(ctx));
  host::WorkArea& wa = host::theWorkArea();
  host::SPLINI(wa);
  cox::CxParseCoxreg(wa);
  host::SPLFRE(wa, 1);
  Result r;
  if (host::CMNGLB.errflag) {
    std::fprintf(stderr, "the command was not accepted\n");
    std::exit(1);
  }
  cox::CoxBlock& b = cox::CXBLK;
  host::OBINIT(wa);
  host::TMOPEN(wa);
  double start = cpuSeconds();
  cox::CxCategoricalSetup(wa);
  r.prepass = cpuSeconds() - start;
  int32_t cells = 0;
  // The first call has no table and yields the number of cells; the second, after the allocation,
  // gets a table of that size.
  cox::cxedrp(wa, b.cattab, b.trmtab, b.varset, 0, 0, cells);
  int32_t table = 0;
  host::SPLGTB(wa, 2, table, 4, cells, 4);
  cox::cxedrp(wa, b.cattab, b.trmtab, b.varset, table, cells, cells);
  host::SPLGTB(wa, 7, b.xmean, 8, b.ncovar, 8);
  if (external) {
    // The record buffer holds 5 doubles more than the covariates: 15 for 10 covariates.
    b.recl = b.ncovar + 5;
    host::SPLGTB(wa, 7, b.recbuf, 8, b.recl, 8);
  }
  b.ncasrd = 0;
  host::OBPINI(wa);
  host::OBSERV(wa);
  b.ncases = wa.i32(host::Idx4{b.grpcases});
  // Taken after the tables and buffers above are allocated, so that storeBytes counts just what
  // the store build adds and still holds. A slot is 8 bytes.
  const int64_t before = wa.usedSlots();
  cox::DropCounts counts;
  start = cpuSeconds();
  if (external)
    cox::CxBuildScratchStore(wa, table, counts);
  else
    cox::CxBuildMemoryStore(wa, table, counts);
  r.load = cpuSeconds() - start;
  r.storeBytes = (wa.usedSlots() - before) * 8;
  r.ncases = b.ncases;
  if (host::CMNGLB.errflag) std::fprintf(stderr, "the store reported an error\n");
  host::OBPEND(wa);
  host::SPLFRA(wa);
  host::endCommand();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t n = argc > 1 ? std::atoll(argv[1]) : 1000000;
  host::theWorkArea().setCheckedViews(false);
  makeFile(n);
  const long rssFile = maxRssKiB();
  const Result memory = run(false);
  const long rssMemory = maxRssKiB();
  const bool memoryOnly = argc > 2 && std::string(argv[2]) == "memory";
  // When the scratch run is skipped, the zeros of an empty Result are printed for it.
  const Result scratch = memoryOnly ? Result{} : run(true);
  // The yardstick is 14 doubles a case: 1,000,000 cases make 112,000,000 bytes, and a store of
  // that size prints as 1.000.
  const double target = double(n) * (kCovariates + 4) * 8;
  std::printf("cases %lld, covariates %d\n", static_cast<long long>(n), kCovariates);
  std::printf("CPU seconds of one thread\n");
  std::printf("pre-pass (categories and group counts): %.3f s\n", memory.prepass);
  std::printf("memory store: load+sort+mark+centre %.3f s, %d cases kept\n", memory.load,
              memory.ncases);
  std::printf("  store arrays %.1f MB = %.3f x N(ncovar+4)8; peak RSS growth %.1f MB\n",
              memory.storeBytes / 1e6, memory.storeBytes / target,
              (rssMemory - rssFile) * 1024.0 / 1e6);
  std::printf("EXTERNAL store: load+sort+mark+centre %.3f s (%.2f x memory)\n", scratch.load,
              scratch.load / memory.load);
  return 0;
}
