#!/usr/bin/env bash
# Prepares a Wine prefix of the tests' own and leaves its server running, so the tests
# start in a warm Wine: a Chinese locale (the ANSI code page is then 936), SimSun drawn
# with WenQuanYi Micro Hei, and windows left to Wine alone (no window manager under Xvfb).
# Usage: tests/win32/wine_prefix.sh PREFIX   (with LANG, WINEDEBUG and WINEDLLOVERRIDES
# set as scripts/test sets them)
set -euo pipefail
export WINEPREFIX=$1
mkdir -p "$WINEPREFIX"

# A server that stays until "wineserver -k", so the services wineboot starts stay with it
# and no test waits for them (nor for a server of its own).
wineserver -p
wineboot --init >/dev/null 2>&1
for font in SimSun NSimSun; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /d 'WenQuanYi Micro Hei' /f \
        >/dev/null 2>&1
done
# Without a window manager Wine would wait for one when a window or tray icon goes away.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
