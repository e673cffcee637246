#!/bin/sh
# Times LOGISTIC REGRESSION against R on the same machine: N cases (default 1,000,000) with 10
# continuous covariates, default output. velk's time includes starting the program and loading
# the CSV file (--data); R's is glm(family = binomial) on the data already loaded. Also times
# FSTEP over the same covariates against the ENTER fit.
# Run from anywhere: sh bench/logistic_bench.sh [N]
set -e
cd "$(dirname "$0")/.."
n=${1:-1000000}
build=build-logistic-bench
work=$(mktemp -d "${TMPDIR:-/tmp}/logistic-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_TESTS=OFF -DVELK_BENCH=ON >/dev/null
cmake --build "$build" -j3 --target velk velkwlgr >/dev/null

Rscript -e "
set.seed(1); n <- $n
x <- matrix(round(rnorm(n * 10), 4), n, 10); colnames(x) <- paste0('x', 1:10)
lp <- drop(-0.3 + x %*% c(0.5, -0.4, 0.3, -0.2, 0.1, 0.05, 0, 0, 0.02, -0.01))
y <- as.integer(runif(n) < plogis(lp))
write.csv(data.frame(y = y, x), '$work/lgr.csv', row.names = FALSE)"
echo "LOGISTIC REGRESSION y WITH x1 TO x10." >"$work/enter.vlk"
echo "LOGISTIC REGRESSION y WITH x1 TO x10 /METHOD = FSTEP." >"$work/fstep.vlk"
: >"$work/load.vlk"

. bench/timing.sh
velk=$(best "$build/app/velk" --length 0 --data "$work/lgr.csv" "$work/enter.vlk")
fstep=$(best "$build/app/velk" --length 0 --data "$work/lgr.csv" "$work/fstep.vlk")
load=$(best "$build/app/velk" --length 0 --data "$work/lgr.csv" "$work/load.vlk")
r=$(Rscript -e "
d <- read.csv('$work/lgr.csv')
f <- as.formula(paste('y ~', paste0('x', 1:10, collapse = ' + ')))
best <- Inf
for (i in 1:3) {
  t0 <- proc.time()[['elapsed']]
  fit <- glm(f, family = binomial, data = d)
  best <- min(best, proc.time()[['elapsed']] - t0)
}
cat(best)")
echo "cases: $n (best of three runs each)"
echo "velk load only:                       ${load} s"
echo "velk LOGISTIC REGRESSION ENTER (load + analysis): ${velk} s"
echo "velk LOGISTIC REGRESSION FSTEP (load + analysis): ${fstep} s"
echo "R glm(family = binomial):             ${r} s"
echo "$velk $r" | awk '{printf "velk / R: %.3f (the aim is at most 0.1)\n", $1 / $2}'
echo "$velk $fstep $load" | awk '{printf "FSTEP / ENTER analysis (load taken off): %.2f (the aim is at most 3)\n", ($2 - $3) / ($1 - $3)}'
