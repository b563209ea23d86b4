#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, with a tray (trayer) unless --no-tray.
# Usage: tests/gui/tray_session.sh [--no-tray] COMMAND [ARGUMENTS...]
set -euo pipefail

if [ "${1:-}" = --inside ]; then
    shift
    tray=$1
    shift
    if [ "$tray" = yes ]; then
        trayer --edge bottom --align right --widthtype pixel --width 96 --heighttype pixel \
            --height 32 --transparent false --tint 0xd0d0d0 --SetDockType true &
        trap 'kill $! 2>/dev/null || true' EXIT
        # The tray takes its selection within a moment; the command must find it there.
        for _ in $(seq 50); do
            xdotool search --class trayer >/dev/null 2>&1 && break
            sleep 0.1
        done
        sleep 0.3
    fi
    unset QT_QPA_PLATFORM
    "$@"
    exit $?
fi

tray=yes
if [ "${1:-}" = --no-tray ]; then
    tray=no
    shift
fi
[ $# -ge 1 ] || { echo "usage: $0 [--no-tray] COMMAND [ARGUMENTS...]" >&2; exit 2; }
exec xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96 -nolisten tcp" "$0" --inside "$tray" "$@"
