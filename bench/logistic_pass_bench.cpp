// The first data pass and the split case store of LOGISTIC REGRESSION for one large group: 10
// numeric covariates and one categorical covariate of 4 categories, in memory and with
// EXTERNAL (the scratch file), with the work-area memory the memory store keeps against the
// design rows held as doubles.
//   logistic_pass_bench [cases (default 1000000)]
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/cpu_seconds.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/files.h"
#include "host/pool.h"
#include "host/session.h"
#include "logistic/cases/case_store.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_checks.h"
#include "logistic/command/lr_data_pass.h"
#include "logistic/command/lr_parser.h"
#include "logistic/command/lr_terms.h"

namespace {

// Measures the first data pass and the loading of the split case store for LOGISTIC REGRESSION on
// one generated file. main fills the active file once and calls run twice, without and with
// EXTERNAL, then prints the times side by side. Each run parses, checks and builds the model
// terms, makes the first pass, and only then loads the cases, because the load takes its case
// count from what the first pass left in LRSPL. The work area and the LROPT and LRSPL blocks are
// shared by both runs, so run resets the options and state before it parses.
constexpr int kCovariates = 10;
constexpr int kCategories = 4;

// Y X1..X10 G: G takes 4 values.
void makeFile(int64_t n) {
  host::ActiveFile& f = host::activeFile();
  f.reset();
  auto add = [&](const std::string& name) {
    host::Variable v;
    v.name = name;
    v.prtfmt = v.wrtfmt = host::DIFENC(5, 8, 2);
    f.dict.add(v);
  };
  // The order of the add calls must match the row filled below: Y is row[0], X1 to X10 are row[1]
  // to row[10], and G is row[11].
  add("Y");
  for (int j = 1; j <= kCovariates; ++j) add("X" + std::to_string(j));
  add("G");
  f.setRowWidth(f.dict.size());
  f.reserveRows(n);
  // The fixed seed makes each start of the program time the same data.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> x(-1.0, 1.0);
  std::vector<host::Cell8> row(static_cast<size_t>(f.rowWidth()));
  for (int64_t c = 0; c < n; ++c) {
    row[0].d = double(random() % 2);
    for (int j = 0; j < kCovariates; ++j) row[1 + j].d = x(random);
    // The remainder is 0 to 3, so G takes the values 1 to 4.
    row[1 + kCovariates].d = double(1 + random() % kCategories);
    f.appendRow(row.data());
  }
}

struct Result {
  double firstPass = 0, load = 0;
  int64_t storeBytes = 0;
  int32_t ncases = 0;
};

// Takes one command from its text to the loaded store. A command that is not accepted ends the
// program, but a failed pass or load is only reported and its figures are still returned.
Result run(bool external) {
  host::CommandContext ctx;
  ctx.name = "LOGISTIC REGRESSION";
  // X1 TO X10 means the variables from X1 to X10 in file order. The 10 is written out here, so a
  // change of kCovariates needs this text changed too.
  std::string body = "LOGISTIC REGRESSION Y WITH X1 TO X10 G /CATEGORICAL G";
  if (external) body += " /EXTERNAL";
  ctx.lines.push_back({body, 1});
  host::beginCommand(std::move(ctx));
  host::WorkArea& wa = host::theWorkArea();
  host::SPLINI(wa);
  lgr::LrSetDefaultOptions();
  lgr::LrClearSplitState();
  lgr::LrClearModelState();
  lgr::LrParseCommand(wa);
  // Each step relies on the one before, so the first error skips the rest; the release calls below
  // still run before the error is acted on.
  if (!host::CMNGLB.errflag) lgr::LrCheckCommand(wa);
  if (!host::CMNGLB.errflag) lgr::LrBuildModelTerms(wa);
  lgr::LrReleaseSpecialMatrices(wa);
  host::SPLFRE(wa, 1);
  if (host::CMNGLB.errflag) {
    std::fprintf(stderr, "the command was not accepted\n");
    std::exit(1);
  }
  host::OBINIT(wa);
  Result r;
  int32_t status = 0;
  double start = cpuSeconds();
  lgr::LrFirstDataPass(wa, status);
  r.firstPass = cpuSeconds() - start;
  if (status != 0) std::fprintf(stderr, "first pass status %d\n", status);
  lgr::LRSPL.onscratch = lgr::LROPT.external;
  host::OBPINI(wa);
  // The scratch file is opened before the load and closed after OBPEND under the same condition,
  // which must stay paired.
  if (lgr::LRSPL.onscratch) host::WOPEN2(host::CMNGLB.seqfcb);
  lgr::LRSPL.split = 1;
  // The file has a single split group, so the first entry of splitcounts is the count for split 1.
  lgr::LRSPL.splitcases = wa.i32(host::Idx4{lgr::LRSPL.splitcounts});
  // Taken just before the load, so that storeBytes leaves out what parsing and the first pass
  // hold.
  const int64_t before = wa.usedSlots();
  int32_t ncases = 0, nselected = 0;
  start = cpuSeconds();
  lgr::LrLoadSplitCases(1, ncases, nselected, wa, status);
  r.load = cpuSeconds() - start;
  r.storeBytes = (wa.usedSlots() - before) * 8;
  // The count reported is that of the selected cases, not ncases.
  r.ncases = nselected;
  if (status != 0 || host::CMNGLB.errflag) std::fprintf(stderr, "the load failed (%d)\n", status);
  host::OBPEND(wa);
  if (lgr::LRSPL.onscratch) host::WCLOS2(host::CMNGLB.seqfcb);
  host::SPLFRA(wa);
  host::endCommand();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t n = argc > 1 ? std::atoll(argv[1]) : 1000000;
  host::theWorkArea().setCheckedViews(false);
  makeFile(n);
  const Result memory = run(false);
  const Result scratch = run(true);
  // The design rows as doubles: the constant, 10 covariates and 3 coding columns.
  const double rows = double(n) * (1 + kCovariates + kCategories - 1) * 8;
  std::printf("cases %lld, %d covariates and one of %d categories\n",
              static_cast<long long>(n), kCovariates, kCategories);
  std::printf("CPU seconds of one thread\n");
  std::printf("first data pass: %.3f s\n", memory.firstPass);
  std::printf("memory store: load %.3f s, %d cases; first pass + load %.3f s\n", memory.load,
              memory.ncases, memory.firstPass + memory.load);
  // A design row is 1 + 10 + 3 = 14 doubles or 112 bytes, so 1,000,000 cases make 112 MB; a store
  // of 56 MB would print as 0.500.
  std::printf("  store %.1f MB = %.3f x the design rows as doubles\n", memory.storeBytes / 1e6,
              memory.storeBytes / rows);
  // The ratio compares first pass plus load of both runs, each with its own first pass time.
  std::printf("EXTERNAL store: load %.3f s; first pass + load %.3f s (%.2f x memory)\n",
              scratch.load, scratch.firstPass + scratch.load,
              (scratch.firstPass + scratch.load) / (memory.firstPass + memory.load));
  return 0;
}
