// Times the CSV reader on 1,000,000 rows of 14 numeric columns and one case pass over them;
// prints the times and the peak resident memory.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "csv_reader.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/session.h"
#include "host/workarea.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kCols = 14;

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
  std::string path = argc > 1 ? argv[1] : uniqueDataPath();
  auto t0 = std::chrono::steady_clock::now();
  writeData(path);
  std::printf("write %d x %d CSV: %.3f s\n", kRows, kCols, secondsSince(t0));

  t0 = std::chrono::steady_clock::now();
  host::ActiveFile file;
  velk::CsvResult r = velk::loadCsvFile(path, {}, file);
  double load = secondsSince(t0);
  if (!r.ok) {
    std::fprintf(stderr, "load failed at line %lld: %s\n", static_cast<long long>(r.line), r.error.c_str());
    return 1;
  }
  std::printf("load: %.3f s (%lld cases, %d variables)\n", load, static_cast<long long>(file.caseCount()),
              file.dict.variableCount());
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
  std::remove(path.c_str());
  return 0;
}
