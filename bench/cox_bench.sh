#!/bin/sh
# COXREG against R's compiled Cox core, side by side in one run, for each case count given
# (default 1,000,000 and 4,000,000): 10 continuous covariates, default output. velk's time is
# the whole run (program start, CSV load and fit) at 1 thread and at the default thread count,
# and FSTEP(LR) over the 10 covariates at the default count; R's is data.table's fread of the
# same file and survival's coxph.fit (its C routine, no formula handling) on the loaded matrix.
# Each time is the best of three; the peak memory is velk's resident set of an ENTER run.
# It prints the ratios the targets are stated in, and the machine's load before each size.
# Run from anywhere: sh bench/cox_bench.sh [N1 N2 ...]
set -e
cd "$(dirname "$0")/.."
sizes=${*:-1000000 4000000}
build=build-cox-bench
work=$(mktemp -d "${TMPDIR:-/tmp}/cox-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_TESTS=OFF >/dev/null
cmake --build "$build" -j3 --target velk velkwcox >/dev/null
. bench/timing.sh

printf "%9s %6s %8s %8s %8s %8s %8s %9s %9s %9s %8s %8s\n" cases load velk_t1 velk velk_fs R_read R_core \
  velk/core fs/enter peak_MB pk/store pk/st+af
for n in $sizes; do
  Rscript -e "
suppressMessages(library(data.table)); set.seed(1); n <- $n
x <- matrix(round(rnorm(n * 10), 4), n, 10); colnames(x) <- paste0('x', 1:10)
lp <- drop(x %*% seq(-0.5, 0.4, by = 0.1))
t <- round(rexp(n, 0.01 * exp(lp)), 2); c <- round(runif(n, 0, 200), 2)
fwrite(data.frame(time = pmin(t, c), status = as.integer(t <= c), x), '$work/cox.csv')"
  printf "LOAD CSV FILE = '%s'.\nCOXREG time WITH x1 TO x10 /STATUS = status(1).\n" "$work/cox.csv" >"$work/enter.vlk"
  printf "LOAD CSV FILE = '%s'.\nCOXREG time WITH x1 TO x10 /STATUS = status(1) /METHOD = FSTEP(LR).\n" \
    "$work/cox.csv" >"$work/fstep.vlk"
  load=$(uptime | sed 's/.*average: *\([0-9.]*\).*/\1/')
  one=$(best "$build/app/velk" --threads 1 --length 0 "$work/enter.vlk")
  all=$(best "$build/app/velk" --length 0 "$work/enter.vlk")
  fs=$(best "$build/app/velk" --length 0 "$work/fstep.vlk")
  peak=$(/usr/bin/time -f %M "$build/app/velk" --length 0 "$work/enter.vlk" 2>&1 >/dev/null | tail -n 1)
  r=$(Rscript -e "
suppressMessages({library(survival); library(data.table)})
t0 <- proc.time()[['elapsed']]; d <- fread('$work/cox.csv'); tr <- proc.time()[['elapsed']] - t0
x <- as.matrix(d[, paste0('x', 1:10), with = FALSE]); y <- Surv(d\$time, d\$status)
best <- Inf
for (i in 1:3) {
  t0 <- proc.time()[['elapsed']]
  fit <- coxph.fit(x, y, strata = NULL, offset = NULL, init = NULL, control = coxph.control(),
                   weights = NULL, method = 'breslow', rownames = NULL)
  best <- min(best, proc.time()[['elapsed']] - t0)
}
cat(tr, best)")
  # The case store holds 11 doubles, a status and a weight per case; the active file 12 doubles.
  echo "$n $load $one $all $fs $r $peak" | awk '{
    store = $1 * (11 * 8 + 4 + 8) / 1e6; active = $1 * 12 * 8 / 1e6
    printf "%9d %6.1f %8.3f %8.3f %8.3f %8.3f %8.3f %9.3f %9.2f %9.0f %8.2f %8.2f\n",
      $1, $2, $3, $4, $5, $6, $7, $4 / $7, $5 / $4, $8 / 1024, $8 / 1024 / store,
      $8 / 1024 / (store + active)}'
done
echo "velk/core: velk's whole run at the default threads over R's C core fit (the aim: at most 0.5)"
echo "fs/enter: FSTEP(LR) over ENTER, both at the default threads (the aim: at most 3)"
echo "pk/store: velk's peak memory over the case store; pk/st+af: over the case store and the"
echo "active file together (12 doubles a case; the aim: at most 1.5)"
