#!/bin/sh
# HILOGLINEAR's backward elimination from the saturated model of five factors (12,000 cells
# from N cases, default 1,000,000) against an R loop of loglin calls written from the same
# elimination rule (bench/hiloglinear_backward.R), side by side in one run: on a table with
# every margin filled and on one with empty two-way margins (bench/hiloglinear_data.R). velk's
# time is the whole run (program start, CSV load, the analysis), with the default output
# (which lists the 12,000 cells of the saturated and of the final model) and with PRINT=NONE,
# and also the run that only loads the file, so that the analysis alone can be told; R's is
# the loop on the table already built, which prints nothing. Each time is the best of five.
# Run from anywhere: sh bench/hiloglinear_backward_bench.sh [N]
set -e
cd "$(dirname "$0")/.."
n=${1:-1000000}
build=build-hl-bench
work=$(mktemp -d "${TMPDIR:-/tmp}/hl-backward.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_TESTS=OFF >/dev/null
cmake --build "$build" -j3 --target velk velkwhil >/dev/null

. bench/timing.sh

printf "%6s %6s %8s %8s %8s %8s %8s %8s %8s\n" table load output velk v_load analysis \
  R_loop velk/R anal/R
for kind in full empty; do
  Rscript bench/hiloglinear_data.R "$n" "$work/$kind.csv" "$kind"
  printf "LOAD CSV FILE = '%s'.\n" "$work/$kind.csv" >"$work/load.vlk"
  for output in default none; do
    print=""
    [ $output = none ] && print="/PRINT = NONE "
    cat >"$work/backward_$output.vlk" <<VLK
LOAD CSV FILE = '$work/$kind.csv'.
HILOGLINEAR f1(1,10) f2(1,8) f3(1,6) f4(1,5) f5(1,5)
  /METHOD = BACKWARD $print/DESIGN.
VLK
  done
  machine=$(uptime | sed 's/.*average: *\([0-9.]*\).*/\1/')
  load=$(best_of 5 "$build/app/velk" --length 0 "$work/load.vlk")
  full=$(best_of 5 "$build/app/velk" --length 0 "$work/backward_default.vlk")
  none=$(best_of 5 "$build/app/velk" --length 0 "$work/backward_none.vlk")
  r=$(Rscript -e "
source('bench/hiloglinear_backward.R')
d <- read.csv('$work/$kind.csv'); tab <- table(lapply(d, factor))
best <- Inf
for (i in 1:5) { t0 <- proc.time()[['elapsed']]; backward(tab); best <- min(best, proc.time()[['elapsed']] - t0) }
cat(best)")
  for row in "default $full" "none $none"; do
    echo "$kind $machine $row $load $r" | awk '{
      printf "%6s %6.1f %8s %8.3f %8.3f %8.3f %8.3f %8.2f %8.2f\n", $1, $2, $3, $4, $5,
        $4 - $5, $6, $4 / $6, ($4 - $5) / $6}'
  done
done
echo "velk: the whole run; v_load: starting velk and loading the CSV file alone; analysis: the"
echo "difference; anal/R: the analysis over the R loop. The aim: velk at most half of the R loop."
