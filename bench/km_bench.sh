#!/bin/sh
# Times KM against R on the same machine: N cases (default 1,000,000) with a factor of four
# levels and the log rank, Breslow and Tarone-Ware tests, no survival table printed. velk's
# time includes loading the CSV file and starting the program; R's is survfit + survdiff on the
# data already loaded. Run from anywhere: sh bench/km_bench.sh [N]
set -e
cd "$(dirname "$0")/.."
n=${1:-1000000}
build=build-km-bench
work=$(mktemp -d "${TMPDIR:-/tmp}/km-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_TESTS=OFF >/dev/null
cmake --build "$build" -j3 --target velk velkwkm >/dev/null

Rscript -e "
set.seed(1); n <- $n
g <- sample(1:4, n, TRUE); rate <- c(0.010, 0.012, 0.014, 0.016)[g]
t <- round(rexp(n, rate), 1); c <- round(runif(n, 0, 300), 1)
d <- data.frame(time = pmin(t, c), status = as.integer(t <= c), g = g)
# fwrite when data.table is there: write.csv takes minutes at 16M cases.
if (requireNamespace('data.table', quietly = TRUE)) data.table::fwrite(d, '$work/km.csv') else
  write.csv(d, '$work/km.csv', row.names = FALSE)"
cat >"$work/km.vlk" <<VLK
LOAD CSV FILE = '$work/km.csv'.
KM time BY g /STATUS = status(1) /TEST LOGRANK BRESLOW TARONE /PRINT NONE.
VLK

. bench/timing.sh
velk=$(best "$build/app/velk" --length 0 "$work/km.vlk")
r=$(Rscript -e "
suppressMessages(library(survival))
d <- if (requireNamespace('data.table', quietly = TRUE)) as.data.frame(data.table::fread('$work/km.csv')) else read.csv('$work/km.csv')
best <- Inf
for (i in 1:3) {
  t0 <- proc.time()[['elapsed']]
  fit <- survfit(Surv(time, status) ~ g, data = d)
  sd <- survdiff(Surv(time, status) ~ g, data = d)
  best <- min(best, proc.time()[['elapsed']] - t0)
}
cat(best)")
echo "cases: $n"
echo "velk KM (load + analysis): ${velk} s"
echo "R survfit + survdiff:      ${r} s"
echo "threads: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$velk $r" | awk '{printf "ratio R / velk: %.1f (the aim is at least 10)\n", $2 / $1}'
