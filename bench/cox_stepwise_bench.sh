#!/bin/sh
# COXREG's stepwise methods against its ENTER fit, side by side in one run, for each case count
# given (default 1,000,000): 10 continuous covariates, default output. Every time is velk's
# whole run (program start, CSV load and the analysis), the best of five: ENTER, FSTEP and
# BSTEP by the likelihood ratio, and FSTEP by the conditional statistic, at the default thread
# count; then ENTER and FSTEP(LR) on one thread. It prints the ratios the target is stated in
# (stepwise over ENTER) and the machine's load before each size.
# Run from anywhere: sh bench/cox_stepwise_bench.sh [N1 N2 ...]
set -e
cd "$(dirname "$0")/.."
sizes=${*:-1000000}
build=build-cox-bench
work=$(mktemp -d "${TMPDIR:-/tmp}/cox-stepwise.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_TESTS=OFF >/dev/null
cmake --build "$build" -j3 --target velk velkwcox >/dev/null

. bench/timing.sh

printf "%9s %6s %7s %7s %7s %7s %7s %8s %8s %8s %8s %8s\n" cases load load_s enter fs_lr \
  bs_lr fs_cond enter_t1 fs_lr_t1 fs/enter bs/enter fsc/enter
for n in $sizes; do
  Rscript -e "
set.seed(1); n <- $n
x <- matrix(round(rnorm(n * 10), 4), n, 10); colnames(x) <- paste0('x', 1:10)
lp <- drop(x %*% seq(-0.5, 0.4, by = 0.1))
t <- round(rexp(n, 0.01 * exp(lp)), 2); c <- round(runif(n, 0, 200), 2)
write.csv(data.frame(time = pmin(t, c), status = as.integer(t <= c), x), '$work/cox.csv',
          row.names = FALSE)"
  for m in ENTER FSTEP_LR BSTEP_LR FSTEP_COND; do
    method=$(echo "$m" | sed 's/_\(.*\)/(\1)/')
    printf "LOAD CSV FILE = '%s'.\nCOXREG time WITH x1 TO x10 /STATUS = status(1) /METHOD = %s.\n" \
      "$work/cox.csv" "$method" >"$work/$m.vlk"
  done
  printf "LOAD CSV FILE = '%s'.\n" "$work/cox.csv" >"$work/load.vlk"
  machine=$(uptime | sed 's/.*average: *\([0-9.]*\).*/\1/')
  load=$(best_of 5 "$build/app/velk" --length 0 "$work/load.vlk")
  enter=$(best_of 5 "$build/app/velk" --length 0 "$work/ENTER.vlk")
  fs=$(best_of 5 "$build/app/velk" --length 0 "$work/FSTEP_LR.vlk")
  bs=$(best_of 5 "$build/app/velk" --length 0 "$work/BSTEP_LR.vlk")
  fsc=$(best_of 5 "$build/app/velk" --length 0 "$work/FSTEP_COND.vlk")
  enter1=$(best_of 5 "$build/app/velk" --threads 1 --length 0 "$work/ENTER.vlk")
  fs1=$(best_of 5 "$build/app/velk" --threads 1 --length 0 "$work/FSTEP_LR.vlk")
  echo "$n $machine $load $enter $fs $bs $fsc $enter1 $fs1" | awk '{
    printf "%9d %6.1f %7.3f %7.3f %7.3f %7.3f %7.3f %8.3f %8.3f %8.2f %8.2f %8.2f\n",
      $1, $2, $3, $4, $5, $6, $7, $8, $9, $5 / $4, $6 / $4, $7 / $4}'
done
echo "load_s: starting velk and loading the CSV file alone; every other time the whole run."
echo "fs/enter, bs/enter: FSTEP(LR) and BSTEP(LR) over ENTER at the default threads (the aim: at"
echo "most 3); fsc/enter: FSTEP(COND) over ENTER."
