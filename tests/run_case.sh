#!/bin/sh
# Runs one listing test: tests/cases/NAME.vlk through velk, its listing compared with
# NAME.expected.
#   run_case.sh VELK CASE.vlk SOURCE_DIR
# The case runs in a fresh folder holding links to examples/ and tests/data/ (as data/), so
# files it writes stay out of the source tree. Header lines of the case may say:
#   * options: --width 100      more options for velk (default --width 80 --length 0)
#   * exit: 1                   the exit status expected (default 0)
#   * files: a.svg b/c.svg      files the run must have written (not empty), in its folder
# With VELK_BLESS=1 the listing is written to the expected file instead (check it by eye).
set -u
velk=$1
case_file=$2
src=$3
name=$(basename "$case_file" .vlk)
dir=$(dirname "$case_file")
expected="$dir/$name.expected"

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-case-$name.XXXXXX")
trap 'rm -rf "$work"' EXIT
ln -s "$src/examples" "$work/examples"
ln -s "$src/tests/data" "$work/data"
cp "$case_file" "$work/$name.vlk"

options=$(sed -n 's/^\* options: *//p' "$case_file" | head -n 1)
want_exit=$(sed -n 's/^\* exit: *//p' "$case_file" | head -n 1)
want_files=$(sed -n 's/^\* files: *//p' "$case_file" | head -n 1)
[ -n "$want_exit" ] || want_exit=0

# shellcheck disable=SC2086
(cd "$work" && "$velk" --width 80 --length 0 $options "$name.vlk" >"$work/listing.txt" 2>"$work/stderr.txt" </dev/null)
status=$?

if [ "${VELK_BLESS:-0}" = 1 ]; then
  cp "$work/listing.txt" "$expected"
  echo "wrote $expected (exit status $status)"
  exit 0
fi
failed=0
if [ "$status" != "$want_exit" ]; then
  echo "exit status $status, expected $want_exit"
  cat "$work/stderr.txt"
  failed=1
fi
if ! diff -u "$expected" "$work/listing.txt"; then
  failed=1
fi
for f in $want_files; do
  if [ ! -s "$work/$f" ]; then
    echo "the run wrote no $f"
    failed=1
  fi
done
exit $failed
