#!/bin/sh
# The browser tests, as ctest runs them: installs the locked npm packages when they are missing
# or out of date, then drives Debian's chromium (headless) through a test script (the dialogs
# page's, tests/run.mjs, by default; tests/report.mjs checks the HTML report).
#   sh web/tests/browser.sh VELK SOURCE_DIR SCREENSHOT_DIR [SCRIPT]
set -e
velk=$1 root=$2 shots=$3 script=${4:-tests/run.mjs}
cd "$root/web"
if ! cmp -s package-lock.json node_modules/.velk-lock; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json node_modules/.velk-lock
fi
exec node "$script" --velk "$velk" --root "$root" --out "$shots"
