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
# velk --dialogs serves the page and the templates it was installed with.
printf '\n<!-- installed page -->\n' >>"$work/moved/share/velk/web/index.html"
env -u VELK_PLUGIN_DIR -u VELK_CATALOG "$velk" --dialogs >dialogs.txt 2>&1 &
server=$!
address=""
for _ in $(seq 1 50); do
  address=$(grep -o 'http://127.0.0.1:[0-9]*/?token=[0-9a-f]*' dialogs.txt)
  [ -n "$address" ] && break
  sleep 0.1
done
[ -n "$address" ] || { kill $server; cat dialogs.txt; fail "the installed velk --dialogs does not start"; }
python3 -c 'import sys, urllib.request; sys.stdout.write(urllib.request.urlopen(sys.argv[1]).read().decode())' "$address" >page.html ||
  { kill $server; fail "the installed velk --dialogs does not serve its page"; }
kill -INT $server
wait $server
grep -q "installed page" page.html || fail "the installed velk --dialogs serves another page than its own"
grep -q "dialog template" dialogs.txt && { cat dialogs.txt; fail "the installed velk --dialogs cannot read its templates"; }
# A template broken in the prefix is the one it reads.
printf 'not a template' >"$work/moved/share/velk/dialogs/km78.json"
env -u VELK_PLUGIN_DIR -u VELK_CATALOG "$velk" --dialogs >dialogs.txt 2>&1 &
server=$!
for _ in $(seq 1 50); do
  grep -q 'http://127.0.0.1' dialogs.txt && break
  sleep 0.1
done
kill -INT $server
wait $server
grep -q "dialog template: .*moved/share/velk/dialogs/km78.json" dialogs.txt ||
  { cat dialogs.txt; fail "the installed velk --dialogs does not read its own templates"; }
echo "ok"
