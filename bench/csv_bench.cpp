// Times the CSV reader on ROWS rows of COLS numeric columns (default 1,000,000 x 14) and one
// case pass over them; prints the best of RUNS loads (default 1) and the peak resident memory.
//   csv_bench [ROWS [COLS [FILE [RUNS]]]]
// With FILE the data is written there only when the file does not exist, and kept (so that
// bench/csv_bench.sh can time fread on the very same file).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <random>
#include <string>

#include "csv/csv_reader.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/session.h"
#include "host/workarea.h"

namespace {

int kRows = 1000000;
int kCols = 14;

double secondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void writeData(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    std::perror(path.c_str());
    std::exit(2);
  }
  for (int c = 0; c < kCols; ++c) std::fprintf(f, "%sv%02d", c ? "," : "", c + 1);
  std::fputc('\n', f);
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> u(-1000.0, 1000.0);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) std::fprintf(f, "%s%.6f", c ? "," : "", u(rng));
    std::fputc('\n', f);
  }
  std::fclose(f);
}

}  // namespace

// A new file of a unique name in the temporary folder: a fixed name there could be a link
// another user planted.
std::string uniqueDataPath() {
  char name[] = "/tmp/velk-csv-bench-XXXXXX.csv";
  int fd = ::mkstemps(name, 4);
  if (fd < 0) {
    std::perror("mkstemps");
    std::exit(2);
  }
  ::close(fd);
  return name;
}

int main(int argc, char** argv) {
  if (argc > 1) kRows = std::atoi(argv[1]);
  if (argc > 2) kCols = std::atoi(argv[2]);
  const bool keep = argc > 3;
  const std::string path = keep ? argv[3] : uniqueDataPath();
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 1;
  auto t0 = std::chrono::steady_clock::now();
  if (!keep || !std::filesystem::exists(path)) {
    writeData(path);
    std::printf("write %d x %d CSV: %.3f s\n", kRows, kCols, secondsSince(t0));
  }

  host::ActiveFile file;
  double load = 1e300;
  for (int run = 0; run < runs; ++run) {
    file = host::ActiveFile();
    t0 = std::chrono::steady_clock::now();
    velk::CsvResult r = velk::loadCsvFile(path, {}, file);
    load = std::min(load, secondsSince(t0));
    if (!r.ok) {
      std::fprintf(stderr, "load failed at line %lld: %s\n", static_cast<long long>(r.line), r.error.c_str());
      return 1;
    }
  }
  std::printf("load: %.3f s (best of %d; %lld cases, %d variables)\n", load, runs,
              static_cast<long long>(file.caseCount()), file.dict.variableCount());
  host::activeFile() = std::move(file);

  host::CommandContext ctx;
  ctx.name = "BENCH";
  ctx.lines = {{"BENCH", 1}};
  host::beginCommand(ctx);
  host::WorkArea& wa = host::theWorkArea();
  t0 = std::chrono::steady_clock::now();
  host::OBINIT(wa);
  host::OBPINI(wa);
  double sum = 0;
  int64_t cases = 0;
  for (;;) {
    host::OBSERV(wa);
    if (host::CMNGLB.eofflag) break;
    if (host::CMNGLB.grpbreak) continue;
    sum += wa.f64(host::Idx8{host::CMNGLB.casepos});
    ++cases;
  }
  host::OBPEND(wa);
  std::printf("case pass: %.3f s (%lld cases, sum of v01 %.3f)\n", secondsSince(t0), static_cast<long long>(cases), sum);
  host::endCommand();

  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("peak RSS: %.1f MB\n", static_cast<double>(ru.ru_maxrss) / 1024.0);
  if (!keep) std::remove(path.c_str());
  return 0;
}
