#!/usr/bin/env bash
# Runs the Windows build's tests under Wine, in a prefix of their own in a temporary
# folder that goes away afterwards (scripts/test runs this under xvfb-run).
# Usage: tests/win32/run_under_wine.sh BUILD_DIR [ctest arguments...]
set -euo pipefail
build=$1
shift

home=$(mktemp -d "${TMPDIR:-/tmp}/zembra-wine.XXXXXX")
export WINEPREFIX=$home/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
finish() {
    wineserver -k 2>/dev/null || true
    rm -rf "$home"
}
trap finish EXIT

"$(dirname "$0")/wine_prefix.sh" "$WINEPREFIX"
(cd "$build" && ctest --output-on-failure "$@")
