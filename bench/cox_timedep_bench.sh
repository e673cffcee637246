#!/bin/sh
# Times the time-dependent COXREG path (a TIMEVARS program) against R's coxph with tt() as the
# number of cases grows: continuous, untied event times, so each event time has a risk set of
# its own and the rows to evaluate grow about as cases x events. For each size it prints the
# risk-set rows, velk's time (program start, CSV load and fit) and R's coxph(tt = ...) time on
# data already loaded, and the time per million rows of each.
# Run from anywhere: sh bench/cox_timedep_bench.sh [N1 N2 ...]   (default 5000 10000 20000)
set -e
cd "$(dirname "$0")/.."
sizes=${*:-5000 10000 20000}
build=build-cox-bench
work=$(mktemp -d "${TMPDIR:-/tmp}/cox-td-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_TESTS=OFF >/dev/null
cmake --build "$build" -j3 --target velk velkwcox >/dev/null
. bench/timing.sh

printf "%8s %12s %10s %10s %12s %12s\n" cases rows velk_s R_s velk_s/Mrow R_s/Mrow
for n in $sizes; do
  rows=$(Rscript -e "
set.seed(1); n <- $n
x1 <- round(rnorm(n), 3); x2 <- rbinom(n, 1, 0.4)
t <- rexp(n, 0.002 * exp(0.5 * x1 - 0.3 * x2)); c <- runif(n, 0, 40)
d <- data.frame(time = round(pmin(t, c), 6), status = as.integer(t <= c), x1 = x1, x2 = x2)
write.csv(d, '$work/td.csv', row.names = FALSE)
ev <- sort(unique(d\$time[d\$status == 1])); cat(sum(findInterval(d\$time, ev)))")
  cat >"$work/td.vlk" <<VLK
SETTING WORKSPACE = 8G.
LOAD CSV FILE = '$work/td.csv'.
TIMEVARS.
LET tx1 = x1 * LN(T_).
END TIMEVARS.
COXREG time WITH x1 x2 tx1 /STATUS = status(1).
VLK
  velk=$(best "$build/app/velk" --length 0 "$work/td.vlk")
  r=$(Rscript -e "
suppressMessages(library(survival)); d <- read.csv('$work/td.csv')
lt <- function(x, t, ...) x * log(t)
best <- Inf
for (i in 1:3) {
  t0 <- proc.time()[['elapsed']]
  fit <- coxph(Surv(time, status) ~ x1 + x2 + tt(x1), data = d, ties = 'breslow', tt = lt)
  best <- min(best, proc.time()[['elapsed']] - t0)
}
cat(best)")
  echo "$n $rows $velk $r" |
    awk '{printf "%8d %12d %10.3f %10.3f %12.4f %12.4f\n", $1, $2, $3, $4, $3 / ($2 / 1e6), $4 / ($2 / 1e6)}'
done
