#!/bin/sh
# `cmake --install` to a fresh prefix, then the installed velk run from another folder: it runs
# the example, its README's links and its banner lead to the installed docs, and it uses the
# plug-ins and the catalogue it was installed with (a plug-in taken away, or a catalogue text
# changed, in the prefix shows in its listing).
#   install_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$1
src=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/velk-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install"; }
# The prefix may be moved after the install.
mv "$work/prefix" "$work/moved"
velk="$work/moved/bin/velk"
mkdir "$work/elsewhere" && cd "$work/elsewhere" || fail "no folder"
examples="$work/moved/share/doc/velk/examples"

env -u VELK_PLUGIN_DIR -u VELK_CATALOG "$velk" --data "$examples/lung.csv" "$examples/lung.vlk" >listing.txt 2>stderr.txt ||
  { cat stderr.txt; tail -20 listing.txt; fail "the installed velk does not run the example"; }
grep -q "Log Rank" listing.txt || fail "no KM tests in the example's listing"
grep -q "Variables in the Equation" listing.txt || fail "no Cox model in the example's listing"

# The installed README's links lead to the installed docs.
docdir="$work/moved/share/doc/velk"
for link in $(grep -o '](docs/[^)#]*' "$docdir/README.md" | sed 's/^](//' | sort -u); do
  [ -f "$docdir/$link" ] || fail "the installed README links to $link, which is not installed"
done
# At a terminal, the banner names the installed guide to the commands.
printf 'QUIT.\n' | script -qec "env -u VELK_PLUGIN_DIR -u VELK_CATALOG $velk" /dev/null >banner.txt 2>&1
grep -q "The commands: $docdir/docs/host/commands.md" banner.txt ||
  { cat banner.txt; fail "the installed velk's banner does not name its installed docs"; }

rm "$work/moved/lib/velk/plugins/velkwkm.so"
sed -i 's/^802\t.*/802\tThis is no command (installed catalogue)./' "$work/moved/share/velk/catalog/messages.txt"
printf 'KM time.\nNOSUCH.\n' >c.vlk
env -u VELK_PLUGIN_DIR -u VELK_CATALOG "$velk" --width 255 c.vlk >listing.txt 2>&1
grep -q "$work/moved/lib/velk/plugins/velkwkm.so cannot be loaded" listing.txt ||
  { cat listing.txt; fail "the installed velk does not load its own plug-ins"; }
grep -q "installed catalogue" listing.txt || { cat listing.txt; fail "the installed velk does not read its own catalogue"; }
echo "ok"
