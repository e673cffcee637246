#!/bin/sh
# Times LOGLINEAR against R on the same machine: N cases (default 1,000,000) of six factors
# with 10, 8, 6, 5, 4 and 3 levels (28,800 cells), the model of all two-way effects (389
# parameters), default output. velk's time includes starting the program and loading the CSV
# file; R's is glm(family = poisson) on the aggregated table already built. Both are the best
# of three runs (the machine may be shared). A second part times the fit alone on smaller
# tables (fewer levels of the first factor, or fewer factors in the model) to show how it
# grows with the cells and the parameters.
# Run from anywhere: sh bench/loglinear_bench.sh [N]
set -e
cd "$(dirname "$0")/.."
n=${1:-1000000}
build=build-ll-bench
work=$(mktemp -d "${TMPDIR:-/tmp}/ll-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_TESTS=OFF >/dev/null
cmake --build "$build" --target velk velkwlog >/dev/null

Rscript bench/loglinear_data.R "$n" "$work/ll.csv"

twoway="f1 f2 f3 f4 f5 f6"
for a in 1 2 3 4 5; do
  for b in $(seq $((a + 1)) 6); do twoway="$twoway f$a*f$b"; done
done
cat >"$work/ll.vlk" <<VLK
LOAD CSV FILE = '$work/ll.csv'.
LOGLINEAR f1(1,10) f2(1,8) f3(1,6) f4(1,5) f5(1,4) f6(1,3)
  /DESIGN = $twoway.
VLK

. bench/timing.sh
velk=$(best "$build/app/velk" --length 0 "$work/ll.vlk")
r=$(Rscript -e "
d <- read.csv('$work/ll.csv')
tab <- as.data.frame(table(lapply(d, factor)))
best <- Inf
for (i in 1:3) {
  t0 <- proc.time()[['elapsed']]
  fit <- glm(Freq ~ (f1 + f2 + f3 + f4 + f5 + f6)^2, family = poisson, data = tab)
  best <- min(best, proc.time()[['elapsed']] - t0)
}
cat(best)")
echo "cases: $n, cells: 28800, parameters: 389"
echo "velk LOGLINEAR (load + analysis): ${velk} s"
echo "R glm(family = poisson):          ${r} s"
echo "$velk $r" | awk '{printf "velk / R: %.3f (the aim is at most 0.2)\n", $1 / $2}'

# Growth: the whole run less the CSV load of the same file (a run with a one-factor model).
# Fewer cells: a shorter range of f1 leaves the other cases out as out of range.
cat >"$work/load.vlk" <<VLK
LOAD CSV FILE = '$work/ll.csv'.
LOGLINEAR f6(1,3) /PRINT = NONE /DESIGN = f6.
VLK
load=$(best "$build/app/velk" --length 0 "$work/load.vlk")
echo "load alone: ${load} s"
for k in 10 5 2; do
  cells=$((k * 2880))
  cat >"$work/g.vlk" <<VLK
LOAD CSV FILE = '$work/ll.csv'.
LOGLINEAR f1(1,$k) f2(1,8) f3(1,6) f4(1,5) f5(1,4) f6(1,3) /PRINT = NONE
  /DESIGN = $twoway.
VLK
  t=$(best "$build/app/velk" --length 0 "$work/g.vlk")
  echo "$t $load $cells" | awk '{printf "cells %6d, all two-way effects: fit %.3f s\n", $3, $1 - $2}'
done
main="f1 f2 f3 f4 f5 f6"
for m in "$main" "$main f1*f2 f1*f3 f1*f4" "$twoway"; do
  cat >"$work/g.vlk" <<VLK
LOAD CSV FILE = '$work/ll.csv'.
LOGLINEAR f1(1,10) f2(1,8) f3(1,6) f4(1,5) f5(1,4) f6(1,3) /PRINT = NONE /DESIGN = $m.
VLK
  t=$(best "$build/app/velk" --length 0 "$work/g.vlk")
  echo "$t $load $(echo "$m" | wc -w)" | awk '{printf "cells  28800, %2d effects: fit %.3f s\n", $3, $1 - $2}'
done
