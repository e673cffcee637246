#!/bin/sh
# Builds velk (release) and runs the example analyses: R's lung data, then UCBAdmissions and
# HairEyeColor. Ends by saying where the program is and how to run it by name.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc 2>/dev/null || echo 4)"
mkdir -p out/charts
./build-release/app/velk --data examples/lung.csv --html out/example.html --charts out/charts \
  examples/lung.vlk examples/ucbadmissions.vlk examples/haireye.vlk
bin="$PWD/build-release/app"
echo
echo "The listing is in out/example.html (open it in a browser); the charts are in out/charts."
echo "The program is $bin/velk. To run it as 'velk', type:"
echo "    export PATH=\"$bin:\$PATH\""
echo "or install it under a prefix of your own (velk then in PREFIX/bin):"
echo "    cmake --install build-release --prefix ~/.local"
