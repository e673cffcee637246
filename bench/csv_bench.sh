#!/bin/sh
# Times the CSV reader against data.table's fread on the same file, side by side: ROWS rows of
# COLS numeric columns (default 16,000,000 x 12), best of three loads each. velk's time is the
# load alone (bench/csv_bench.cpp), fread's is fread alone, on as many threads as it likes.
# Run from anywhere: sh bench/csv_bench.sh [ROWS [COLS]]
set -e
cd "$(dirname "$0")/.."
rows=${1:-16000000}
cols=${2:-12}
build=build-csv-bench
work=$(mktemp -d "${TMPDIR:-/tmp}/csv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_TESTS=OFF -DVELK_BENCH=ON >/dev/null
cmake --build "$build" -j3 --target csv_bench >/dev/null

"$build/bench/csv_bench" "$rows" "$cols" "$work/data.csv" 3 | tee "$work/velk.txt"
velk=$(sed -n 's/^load: \([0-9.]*\) s.*/\1/p' "$work/velk.txt")
fread=$(Rscript -e "
suppressMessages(library(data.table))
best <- Inf
for (i in 1:3) {
  t0 <- proc.time()[['elapsed']]
  d <- fread('$work/data.csv')
  best <- min(best, proc.time()[['elapsed']] - t0)
}
stopifnot(nrow(d) == $rows, ncol(d) == $cols)
cat(best, getDTthreads())")
set -- $fread
echo "rows x columns: $rows x $cols"
echo "velk CSV load:  $velk s"
echo "data.table fread: $1 s ($2 threads)"
echo "processors: $(nproc), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$velk $1" | awk '{printf "ratio fread / velk: %.2f (the aim is above 1)\n", $2 / $1}'
