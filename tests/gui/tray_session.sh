#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, with a tray (trayer) unless --no-tray.
# Usage: tests/gui/tray_session.sh [--no-tray] COMMAND [ARGUMENTS...]
set -euo pipefail

if [ "${1:-}" = --inside ]; then
    shift
    tray=$1
    shift
    if [ "$tray" = yes ]; then
        source "$(dirname "$0")/x_wait.sh"
        trap 'kill "${tray_pid:-}" 2>/dev/null || true' EXIT
        start_tray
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
# -noreset: a server resets when its last client leaves (a poll of xdotool's, say) and
# refuses the clients that come meanwhile (the tray, the program).
exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x800x24 -dpi 96 -nolisten tcp -noreset" "$0" --inside "$tray" "$@"
