#!/bin/sh
# Runs one listing case at 1, 3 and 8 worker threads and requires the same listing each time,
# byte for byte: the procedures' parallel loops must not depend on the thread count.
#   run_threads.sh VELK CASE.vlk SOURCE_DIR
set -u
velk=$1
case_file=$2
src=$3
name=$(basename "$case_file" .vlk)
work=$(mktemp -d "${TMPDIR:-/tmp}/velk-threads-$name.XXXXXX")
trap 'rm -rf "$work"' EXIT
ln -s "$src/examples" "$work/examples"
ln -s "$src/tests/data" "$work/data"
cp "$case_file" "$work/$name.vlk"
for n in 1 3 8; do
  (cd "$work" && "$velk" --threads "$n" --width 80 --length 0 "$name.vlk" >"$work/listing.$n" 2>&1 </dev/null)
done
failed=0
for n in 3 8; do
  if ! cmp -s "$work/listing.1" "$work/listing.$n"; then
    echo "the listing at $n threads differs from the one at 1 thread:"
    diff "$work/listing.1" "$work/listing.$n" | head -n 20
    failed=1
  fi
done
exit $failed
