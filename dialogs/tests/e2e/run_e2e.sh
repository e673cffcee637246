#!/bin/sh
# An end-to-end dialog run: the script drives the dialog through velk-dialog over a data file
# and velk runs the composed command; the same command is then run by velk directly (both on
# the default page). The two listings must be the same (but for the numbers of the echoed
# command lines), and their chi-squares and degrees of freedom those of R (the reference
# table's rows for the script, within half a unit of the printed fifth decimal).
#   run_e2e.sh VELK-DIALOG VELK SCRIPT.json DATA.csv REFERENCE.csv
set -u
dialog=$1
velk=$2
script=$3
data=$4
reference=$5
name=$(basename "$script" .json)

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-e2e-$name.XXXXXX")
trap 'rm -rf "$work"' EXIT

if ! "$dialog" --run --data "$data" "$script" >"$work/dialog.txt" 2>&1; then
  cat "$work/dialog.txt"
  echo "the scripted dialog run failed"
  exit 1
fi
# The composed command, and the commands the script ran before the dialog opened.
sed -n '/^composed:$/,/^submitted/p' "$work/dialog.txt" | sed '1d;$d' >"$work/command.txt"
{
  echo "LOAD CSV FILE = '$data'."
  sed -n 's/^ *"before": *\[\(.*\)\],*$/\1/p' "$script" | tr ',' '\n' | sed 's/^ *"//; s/" *$//'
  cat "$work/command.txt"
} >"$work/direct.vlk"
if ! "$velk" "$work/direct.vlk" >"$work/direct.txt" 2>&1; then
  cat "$work/direct.txt"
  echo "the direct run failed"
  exit 1
fi

# The listing the dialog's run printed ends where the driver's report begins. An echoed
# command line, "  n  text" with a text of the command file, loses its number: each command
# the driver runs starts the count afresh.
sed -n '/^dialog [0-9]* \(open\|closed\)$/q;p' "$work/dialog.txt" >"$work/dialog-listing.txt"
unnumbered() {
  awk -v commands="$work/direct.vlk" '
    BEGIN { while ((getline line < commands) > 0) echoed[line] = 1 }
    {
      if (match($0, /^ +[0-9]+  /) && (substr($0, RLENGTH + 1) in echoed)) print "echo  " substr($0, RLENGTH + 1)
      else print
    }' "$1"
}
unnumbered "$work/direct.txt" >"$work/direct-plain.txt"
unnumbered "$work/dialog-listing.txt" >"$work/dialog-plain.txt"
if ! diff -u "$work/direct-plain.txt" "$work/dialog-plain.txt"; then
  echo "the dialog's run and the direct run differ"
  exit 1
fi
grep -i 'chi square =' "$work/dialog-listing.txt" >"$work/dialog-fit.txt"
if [ ! -s "$work/dialog-fit.txt" ]; then
  echo "the dialog run printed no goodness-of-fit statistics"
  exit 1
fi
# lr and pearson rows of the reference against the listing's lines, in that order.
awk -F, -v script="$name" -v fit="$work/dialog-fit.txt" '
  BEGIN {
    n = 0
    while ((getline line < fit) > 0) {
      split(line, parts, "=")
      value[++n] = parts[2] + 0
      df[n] = parts[3] + 0
    }
  }
  $1 == script {
    row = ($2 == "lr") ? 1 : 2
    found++
    diff = value[row] - $3
    if (diff < 0) diff = -diff
    if (diff > 5e-6 || df[row] != $4) {
      printf "%s %s: the listing has %s (DF %s), R %s (DF %s)\n", script, $2, value[row], df[row], $3, $4
      bad = 1
    }
  }
  END {
    if (found != 2) { printf "%s: the reference holds %d rows for the script, not 2\n", script, found; exit 1 }
    exit bad
  }' "$reference"
