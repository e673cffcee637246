#!/bin/sh
# Runs a browser test script of the web/ folder as ctest does: installs the locked npm
# packages when they are missing or out of date, checks that node is there, then runs node
# in web/ with the arguments given (node's own switches may come before the script).
#   sh web/tests/browser.sh SCRIPT.mjs [ARGUMENTS...]
# A script starts chromium with launchBrowser() of web/tests/browser.mjs, which finds it on
# PATH or in the CHROMIUM setting.
set -e
if [ $# -lt 1 ]; then
  echo "usage: sh web/tests/browser.sh SCRIPT.mjs [ARGUMENTS...]" >&2
  exit 2
fi
for tool in node npm; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "browser tests: $tool is not installed (sh scripts/setup.sh installs it)" >&2
    exit 1
  fi
done
cd "$(dirname "$0")/.."
install() {
  if ! cmp -s package-lock.json node_modules/.velk-lock; then
    npm ci --no-audit --no-fund --loglevel=error
    cp package-lock.json node_modules/.velk-lock
  fi
}
# Tests that run at once must not install into node_modules together.
if command -v flock >/dev/null 2>&1; then
  exec 9>node_modules.lock
  flock 9
  install
  flock -u 9
  exec 9>&-
else
  install
fi
exec node "$@"
