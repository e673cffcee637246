#!/bin/sh
# Builds velk (release) and shows the procedures' dialogs in a web page served on this machine
# only; open the address it prints, Ctrl-C stops it.
#   sh scripts/dialogs.sh [FILE.csv [--port N]]     (default data: examples/lung.csv)
set -e
data=examples/lung.csv
if [ $# -gt 0 ]; then
  data=$(realpath "$1")
  shift
fi
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc 2>/dev/null || echo 4)"
exec ./build-release/app/velk --dialogs --data "$data" "$@"
