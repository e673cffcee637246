#!/bin/sh
# Times how soon LOGISTIC REGRESSION refuses models it cannot estimate: 900 covariates on 300
# cases (at least as many parameters as cases; the aim is a refusal within a few seconds, not
# after a redundancy search of every term), and one categorical covariate of 200,000
# categories: above SETTING MAXCATEGORIES (message 18719, right after the categories are
# counted) and, with the limit raised, beyond any work area for its coding matrix (18701).
# Run from anywhere: sh bench/logistic_refusal_bench.sh
set -e
cd "$(dirname "$0")/.."
build=build-logistic-bench
work=$(mktemp -d "${TMPDIR:-/tmp}/logistic-refusal.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_TESTS=OFF -DVELK_BENCH=ON >/dev/null
cmake --build "$build" -j3 --target velk velkwlgr >/dev/null

Rscript -e "
set.seed(1)
x <- matrix(round(rnorm(300 * 900), 3), 300, 900); colnames(x) <- paste0('x', 1:900)
write.csv(data.frame(y = rbinom(300, 1, 0.5), x), '$work/wide.csv', row.names = FALSE)
write.csv(data.frame(y = rbinom(200000, 1, 0.5), c = 1:200000), '$work/categories.csv',
          row.names = FALSE)"
echo "LOGISTIC REGRESSION y WITH x1 TO x900." >"$work/wide.vlk"
echo "LOGISTIC REGRESSION y WITH c /CATEGORICAL c." >"$work/categories.vlk"
printf 'SETTING MAXCATEGORIES = 1000000.\nLOGISTIC REGRESSION y WITH c /CATEGORICAL c.\n' \
  >"$work/raised.vlk"

. bench/timing.sh
wide=$(best "$build/app/velk" --length 0 --data "$work/wide.csv" "$work/wide.vlk")
categories=$(best "$build/app/velk" --length 0 --data "$work/categories.csv" "$work/categories.vlk")
raised=$(best "$build/app/velk" --length 0 --data "$work/categories.csv" "$work/raised.vlk")
echo "900 covariates, 300 cases (refused: as many parameters as cases): ${wide} s"
echo "200,000 categories (refused: 18719, the category limit):        ${categories} s"
echo "200,000 categories, limit raised (refused: 18701):              ${raised} s"
