#!/bin/sh
# Times COXREG against R on the same machine: N cases (default 1,000,000) with 10 continuous
# covariates, default output. velk's time includes starting the program and loading the CSV
# file; R's is coxph(ties = "breslow") on the data already loaded.
# Run from anywhere: sh bench/cox_bench.sh [N]
set -e
cd "$(dirname "$0")/.."
n=${1:-1000000}
build=build-cox-bench
work=$(mktemp -d "${TMPDIR:-/tmp}/cox-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_TESTS=OFF >/dev/null
cmake --build "$build" --target velk velkwcox >/dev/null

Rscript -e "
set.seed(1); n <- $n
x <- matrix(round(rnorm(n * 10), 4), n, 10); colnames(x) <- paste0('x', 1:10)
lp <- drop(x %*% seq(-0.5, 0.4, by = 0.1))
t <- round(rexp(n, 0.01 * exp(lp)), 2); c <- round(runif(n, 0, 200), 2)
write.csv(data.frame(time = pmin(t, c), status = as.integer(t <= c), x),
          '$work/cox.csv', row.names = FALSE)"
cat >"$work/cox.vlk" <<VLK
LOAD CSV FILE = '$work/cox.csv'.
COXREG time WITH x1 TO x10 /STATUS = status(1).
VLK

. bench/timing.sh
velk=$(best "$build/app/velk" --length 0 "$work/cox.vlk")
r=$(Rscript -e "
suppressMessages(library(survival)); d <- read.csv('$work/cox.csv')
f <- as.formula(paste('Surv(time, status) ~', paste0('x', 1:10, collapse = ' + ')))
best <- Inf
for (i in 1:3) {
  t0 <- proc.time()[['elapsed']]
  fit <- coxph(f, data = d, ties = 'breslow')
  best <- min(best, proc.time()[['elapsed']] - t0)
}
cat(best)")
echo "cases: $n"
echo "velk COXREG (load + analysis): ${velk} s"
echo "R coxph (breslow):             ${r} s"
echo "$velk $r" | awk '{printf "velk / R: %.3f (the aim is at most 0.1)\n", $1 / $2}'
