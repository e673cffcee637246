#!/bin/sh
# HILOGLINEAR's backward elimination from the saturated model of five factors (12,000 cells
# from N cases, default 1,000,000) against an R loop of loglin calls written from the same
# elimination rule (bench/hiloglinear_backward.R), side by side in one run: on a table with
# every margin filled and on one with empty two-way margins (bench/hiloglinear_data.R). velk's
# time is the whole run (program start, CSV load, the analysis with its default output), and
# also the run that only loads the file, so that the analysis alone can be told; R's is the
# loop on the table already built. Each time is the best of five.
# Run from anywhere: sh bench/hiloglinear_backward_bench.sh [N]
set -e
cd "$(dirname "$0")/.."
n=${1:-1000000}
build=build-hl-bench
work=$(mktemp -d "${TMPDIR:-/tmp}/hl-backward.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_TESTS=OFF >/dev/null
cmake --build "$build" -j3 --target velk velkwhil >/dev/null

best5() {
  b=""
  for i in 1 2 3 4 5; do
    s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N)
    b=$(echo "$s $e $b" | awk '{t = $2 - $1; if ($3 == "" || t < $3) print t; else print $3}')
  done
  echo "$b"
}

printf "%6s %6s %8s %8s %8s %8s %10s %10s\n" table load velk v_load analysis R_loop velk/R analysis/R
for kind in full empty; do
  Rscript bench/hiloglinear_data.R "$n" "$work/$kind.csv" "$kind"
  cat >"$work/backward.vlk" <<VLK
LOAD CSV FILE = '$work/$kind.csv'.
HILOGLINEAR f1(1,10) f2(1,8) f3(1,6) f4(1,5) f5(1,5)
  /METHOD = BACKWARD /DESIGN.
VLK
  printf "LOAD CSV FILE = '%s'.\n" "$work/$kind.csv" >"$work/load.vlk"
  machine=$(uptime | sed 's/.*average: *\([0-9.]*\).*/\1/')
  velk=$(best5 "$build/app/velk" --length 0 "$work/backward.vlk")
  load=$(best5 "$build/app/velk" --length 0 "$work/load.vlk")
  r=$(Rscript -e "
source('bench/hiloglinear_backward.R')
d <- read.csv('$work/$kind.csv'); tab <- table(lapply(d, factor))
best <- Inf
for (i in 1:5) { t0 <- proc.time()[['elapsed']]; backward(tab); best <- min(best, proc.time()[['elapsed']] - t0) }
cat(best)")
  echo "$kind $machine $velk $load $r" | awk '{
    printf "%6s %6.1f %8.3f %8.3f %8.3f %8.3f %10.2f %10.2f\n", $1, $2, $3, $4, $3 - $4, $5,
      $3 / $5, ($3 - $4) / $5}'
done
echo "velk: the whole run; v_load: starting velk and loading the CSV file alone; analysis: the"
echo "difference. The aim: velk at most half of the R loop (velk/R, analysis/R at most 0.5)."
