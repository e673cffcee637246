#!/bin/sh
# Builds velk and runs every test. First an optimised build (benchmarks too) must compile
# without a single warning, as a user's Release build does; then a debug build and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer run the tests.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh
JOBS=$(nproc 2>/dev/null || echo 4)
echo "== optimised build, warnings as errors"
cmake -S . -B build-warnings -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_WERROR=ON -DVELK_BENCH=ON >/dev/null
cmake --build build-warnings -j "$JOBS"
for cfg in debug asan; do
  dir=build-$cfg
  if [ $cfg = asan ]; then extra="-DVELK_SANITIZE=ON"; else extra=""; fi
  cmake -S . -B $dir -G Ninja -DCMAKE_BUILD_TYPE=Debug $extra >/dev/null
  cmake --build $dir -j "$JOBS"
  echo "== tests ($cfg)"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir $dir --output-on-failure -j "$JOBS"
done
