#!/usr/bin/env bash
# The Windows program's windows under Wine on a virtual X display: gui_driver.exe plays
# the user from another process; a screenshot of the main window is written to
# OUTDIR/win32-main.png, to be looked at by eye.
# Usage: gui_test.sh ZEMBRA_EXE DRIVER_EXE OUTDIR
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 ZEMBRA_EXE DRIVER_EXE OUTDIR" >&2; exit 2; }
exe=$(readlink -f "$1")
driver=$(readlink -f "$2")
out=$3
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
pids=()
own_prefix=
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    if [ -n "$own_prefix" ]; then
        WINEPREFIX=$own_prefix wineserver -k 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The interface is Chinese; with a Chinese locale Wine's ANSI code page is 936.
if locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
    export LANG=zh_CN.UTF-8
else
    echo "gui_test: no zh_CN.UTF-8 locale; the ANSI code page is not 936" >&2
fi

# Inside the Windows suite (tests/win32/run_under_wine.sh under xvfb-run) the display
# and the prefix are there; run alone, the test makes its own.
if [ -z "${DISPLAY:-}" ]; then
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -noreset >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    exec 3>&-
    export DISPLAY=:$(head -n1 "$work/display")
fi
if [ -z "${WINEPREFIX:-}" ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
    own_prefix=$work/prefix
    "$here/../win32/wine_prefix.sh" "$own_prefix"
    export WINEPREFIX=$own_prefix
fi

# The IP source: a real HTTP server on loopback serving the address.
mkdir -p "$work/www" "$work/program"
printf '203.0.113.7' >"$work/www/ip.txt"
/usr/bin/python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/www" \
    >"$work/http.log" 2>&1 &
pids+=($!)
port=
for _ in $(seq 100); do
    port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$work/http.log" | head -n1)
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { echo "gui_test: the HTTP server did not start" >&2; exit 1; }

wine "$driver" "$(winepath -w "$exe")" "$(winepath -w "$work/program")" \
    "http://127.0.0.1:$port/ip.txt" &
driver_pid=$!
pids+=($driver_pid)
# The driver asks for the screenshot once the window shows its address again.
while kill -0 "$driver_pid" 2>/dev/null; do
    if [ -f "$work/program/shot.request" ] && [ ! -f "$work/program/shot.done" ]; then
        import -window root "$out/win32-main.png"
        touch "$work/program/shot.done"
    fi
    sleep 0.2
done
wait "$driver_pid"
