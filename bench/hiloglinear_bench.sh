#!/bin/sh
# Times HILOGLINEAR against R on the same machine: N cases (default 1,000,000) of six factors
# with 10, 8, 6, 5, 4 and 3 levels (28,800 cells). Two runs, default output: the model of all
# twenty three-way classes, and METHOD=BACKWARD from the saturated model of the first five
# factors (9,600 cells). velk's time includes starting the program and loading the CSV file;
# R's is loglin(fit = TRUE) on the aggregated table already built, and for the backward run
# the loop of bench/hiloglinear_backward.R. All are the best of three runs (the machine may be
# shared). Then the IPF cycle alone on tables of growing size (bench/hl_ipf_bench.cpp).
# Run from anywhere: sh bench/hiloglinear_bench.sh [N]
set -e
cd "$(dirname "$0")/.."
n=${1:-1000000}
build=build-hl-bench
work=$(mktemp -d "${TMPDIR:-/tmp}/hl-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_TESTS=OFF -DVELK_BENCH=ON >/dev/null
cmake --build "$build" --target velk velkwlog velkwhil hl_ipf_bench >/dev/null

Rscript bench/loglinear_data.R "$n" "$work/ll.csv"

classes=""
for a in 1 2 3 4; do
  for b in $(seq $((a + 1)) 5); do
    for c in $(seq $((b + 1)) 6); do classes="$classes f$a*f$b*f$c"; done
  done
done
cat >"$work/three.vlk" <<VLK
LOAD CSV FILE = '$work/ll.csv'.
HILOGLINEAR f1(1,10) f2(1,8) f3(1,6) f4(1,5) f5(1,4) f6(1,3)
  /DESIGN = $classes.
VLK
cat >"$work/backward.vlk" <<VLK
LOAD CSV FILE = '$work/ll.csv'.
HILOGLINEAR f1(1,10) f2(1,8) f3(1,6) f4(1,5) f5(1,4)
  /METHOD = BACKWARD /DESIGN.
VLK
cat >"$work/load.vlk" <<VLK
LOAD CSV FILE = '$work/ll.csv'.
VLK

. bench/timing.sh
three=$(best "$build/app/velk" --length 0 "$work/three.vlk")
backward=$(best "$build/app/velk" --length 0 "$work/backward.vlk")
load=$(best "$build/app/velk" --length 0 "$work/load.vlk")
r=$(Rscript -e "
source('bench/hiloglinear_backward.R')
d <- read.csv('$work/ll.csv'); tab <- table(lapply(d, factor)); tab5 <- margin.table(tab, 1:5)
timed <- function(f) { best <- Inf
  for (i in 1:3) { t0 <- proc.time()[['elapsed']]; f(); best <- min(best, proc.time()[['elapsed']] - t0) }
  best }
a <- timed(function() loglin(tab, combn(6, 3, simplify = FALSE), fit = TRUE, print = FALSE))
b <- timed(function() backward(tab5))
cat(a, b)")
r3=${r% *}
rb=${r#* }
echo "cases: $n"
echo "three-way classes, 28800 cells: velk (load + analysis) ${three} s, R loglin ${r3} s"
echo "$three $r3" | awk '{printf "  velk / R: %.2f (the aim is at most 0.2)\n", $1 / $2}'
echo "backward, 9600 cells:           velk (load + analysis) ${backward} s, R loop ${rb} s"
echo "$backward $rb" | awk '{printf "  velk / R: %.2f (the aim is at most 0.2)\n", $1 / $2}'
echo "starting velk and loading the CSV file alone: ${load} s"
echo "$three $backward $load $r3 $rb" |
  awk '{printf "  analysis alone / R: three-way %.2f, backward %.2f\n", ($1 - $3) / $4, ($2 - $3) / $5}'
"$build/bench/hl_ipf_bench" 5
