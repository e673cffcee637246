#!/bin/sh
# LOGISTIC REGRESSION against R's compiled logistic core, side by side in one run, for each
# case count given (default 1,000,000 and 4,000,000): 10 continuous covariates, default output.
# velk's time is the whole run (program start, CSV load and fit): ENTER at 1 thread and at the
# default thread count, and FSTEP(LR), BSTEP(LR) and FSTEP(COND) over the 10 covariates at the
# default count; beside them COXREG ENTER on a file of the same shape (10 covariates, a time
# and a status), to compare the cost per case. R's time is glm.fit (its compiled least-squares
# loop, no formula handling) on the matrix R generated the file from, so no reading at all.
# Beside them velk's start and CSV load alone (a command file of the LOAD only). Each velk
# time is the median of five runs, R's the median of three (the machine is shared: a median
# moves less than a best with the other work on it); the peak memory is velk's resident set
# of an ENTER run. It prints the ratios the targets are stated in, and the machine's load
# average before each size.
# Run from anywhere: sh bench/logistic_bench.sh [N1 N2 ...]
set -e
cd "$(dirname "$0")/.."
sizes=${*:-1000000 4000000}
build=build-logistic-bench
work=$(mktemp -d "${TMPDIR:-/tmp}/logistic-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_TESTS=OFF >/dev/null
cmake --build "$build" -j3 --target velk velkwlgr velkwcox >/dev/null
. bench/timing.sh

printf "%9s %5s %7s %7s %7s %7s %7s %7s %7s %7s %7s %8s %7s %7s %7s %7s %8s %8s\n" cases load \
  v_load velk_t1 velk v_fslr v_bslr v_fsc cox R_core v/core t1/t8 lgr/cox fslr/e bslr/e fsc/e \
  peak_MB pk/st+af
for n in $sizes; do
  r=$(Rscript -e "
write <- function(d, f) if (requireNamespace('data.table', quietly = TRUE)) data.table::fwrite(d, f) else
  write.csv(d, f, row.names = FALSE)
set.seed(1); n <- $n
x <- matrix(round(rnorm(n * 10), 4), n, 10); colnames(x) <- paste0('x', 1:10)
lp <- drop(-0.3 + x %*% c(0.5, -0.4, 0.3, -0.2, 0.1, 0.05, 0, 0, 0.02, -0.01))
y <- as.integer(runif(n) < plogis(lp))
write(data.frame(y = y, x), '$work/lgr.csv')
t <- round(rexp(n, 0.01 * exp(drop(x %*% seq(-0.5, 0.4, by = 0.1)))), 2); c <- round(runif(n, 0, 200), 2)
write(data.frame(time = pmin(t, c), status = as.integer(t <= c), x), '$work/cox.csv')
rm(t, c, lp); X <- cbind(1, x); rm(x); invisible(gc())
times <- numeric(3)
for (i in 1:3) {
  t0 <- proc.time()[['elapsed']]
  fit <- glm.fit(X, y, family = binomial())
  times[i] <- proc.time()[['elapsed']] - t0
}
cat(median(times))")
  printf "LOAD CSV FILE = '%s'.\n" "$work/lgr.csv" >"$work/load.vlk"
  printf "LOAD CSV FILE = '%s'.\nLOGISTIC REGRESSION y WITH x1 TO x10.\n" "$work/lgr.csv" >"$work/enter.vlk"
  for m in "FSTEP(LR)" "BSTEP(LR)" "FSTEP(COND)"; do
    printf "LOAD CSV FILE = '%s'.\nLOGISTIC REGRESSION y WITH x1 TO x10 /METHOD = %s.\n" \
      "$work/lgr.csv" "$m" >"$work/$(echo "$m" | tr -d '()').vlk"
  done
  printf "LOAD CSV FILE = '%s'.\nCOXREG time WITH x1 TO x10 /STATUS = status(1).\n" "$work/cox.csv" >"$work/cox.vlk"
  load=$(uptime | sed 's/.*average: *\([0-9.]*\).*/\1/')
  alone=$(median_of 5 "$build/app/velk" --length 0 "$work/load.vlk")
  one=$(median_of 5 "$build/app/velk" --threads 1 --length 0 "$work/enter.vlk")
  all=$(median_of 5 "$build/app/velk" --length 0 "$work/enter.vlk")
  fslr=$(median_of 5 "$build/app/velk" --length 0 "$work/FSTEPLR.vlk")
  bslr=$(median_of 5 "$build/app/velk" --length 0 "$work/BSTEPLR.vlk")
  fsc=$(median_of 5 "$build/app/velk" --length 0 "$work/FSTEPCOND.vlk")
  cox=$(median_of 5 "$build/app/velk" --length 0 "$work/cox.vlk")
  peak=$(/usr/bin/time -f %M "$build/app/velk" --length 0 "$work/enter.vlk" 2>&1 >/dev/null | tail -n 1)
  # The case store holds 10 numbers, the dependent and a weight (doubles) and a code (4 bytes)
  # per case; the active file 11 doubles. All in MB of 10^6 bytes (time reports KiB).
  echo "$n $load $alone $one $all $fslr $bslr $fsc $cox $r $peak" | awk '{
    store = $1 * (12 * 8 + 4) / 1e6; active = $1 * 11 * 8 / 1e6
    printf "%9d %5.1f %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %8.2f %7.2f %7.2f %7.2f %7.2f %8.0f %8.2f\n",
      $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $5 / $10, $4 / $5, $5 / $9, $6 / $5, $7 / $5, $8 / $5,
      $11 * 1024 / 1e6, $11 * 1024 / 1e6 / (store + active)}'
done
echo "v_load: velk's start and CSV load alone, at the default threads"
echo "v/core: velk's whole ENTER run at the default threads over R's glm.fit (the aim: at most 0.08)"
echo "t1/t8: ENTER at 1 thread over the default threads (the aim: at least 4)"
echo "lgr/cox: logistic ENTER over COXREG ENTER on a file of the same shape (the aim: at most 1)"
echo "fslr/e, bslr/e, fsc/e: FSTEP(LR), BSTEP(LR), FSTEP(COND) over ENTER (the aim: at most 3)"
echo "pk/st+af: velk's peak memory over the case store and the active file (the aim: at most 1.5)"
