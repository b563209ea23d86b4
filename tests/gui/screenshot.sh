#!/usr/bin/env bash
# Shows the Qt backend's windows on a virtual X display with a tray (trayer) and writes
# PNG screenshots of them, to be looked at by eye.
# Usage: tests/gui/screenshot.sh PROGRAM OUTDIR   (PROGRAM: the built gui_screenshots)
set -euo pipefail

if [ "${1:-}" = --inside ]; then
    shift
    source "$(dirname "$0")/x_wait.sh"
    trap 'kill "${tray_pid:-}" 2>/dev/null || true' EXIT
    start_tray
    unset QT_QPA_PLATFORM
    "$1" "$2"
    exit
fi

[ $# -eq 2 ] || { echo "usage: $0 PROGRAM OUTDIR" >&2; exit 2; }
mkdir -p "$2"
# -noreset: a server resets when its last client leaves (a poll of xdotool's, say) and
# refuses the clients that come meanwhile (the tray, the program).
exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x800x24 -dpi 96 -nolisten tcp -noreset" "$0" --inside "$1" "$2"
