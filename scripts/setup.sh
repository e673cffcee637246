#!/bin/sh
# Installs what the build and the tests need on a fresh Debian machine (chromium, nodejs and
# npm for the dialogs page's browser tests).
set -e
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
PKGS="g++ cmake ninja-build libsqlite3-dev libboost-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev libreadline-dev sqlite3 python3 chromium"
missing=""
for p in $PKGS; do dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"; done
# A node that brings its own npm (as from other package sources) will do: Debian's npm would
# conflict with it. Debian's otherwise.
command -v npm >/dev/null 2>&1 || missing="$missing nodejs npm"
if [ -n "$missing" ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi
