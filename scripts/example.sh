#!/bin/sh
# Builds velk (release) and runs the example analyses: R's lung data, then UCBAdmissions.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc 2>/dev/null || echo 4)"
mkdir -p out/charts
./build-release/app/velk --data examples/lung.csv --html out/example.html --charts out/charts \
  examples/lung.vlk examples/ucbadmissions.vlk examples/haireye.vlk
