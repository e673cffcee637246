#!/bin/sh
# The dialogs page's browser tests, as ctest runs them: installs the locked npm packages when
# they are missing or out of date, then drives Debian's chromium (headless) through them.
#   sh web/tests/browser.sh VELK SOURCE_DIR SCREENSHOT_DIR
set -e
velk=$1 root=$2 shots=$3
cd "$root/web"
if ! cmp -s package-lock.json node_modules/.velk-lock; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json node_modules/.velk-lock
fi
exec node tests/run.mjs --velk "$velk" --root "$root" --out "$shots"
