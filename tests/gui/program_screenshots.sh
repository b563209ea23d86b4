#!/usr/bin/env bash
# Starts the real program on a virtual X display with a tray (trayer) and writes PNG
# screenshots of its two pages, to be looked at by eye; then checks that "zembra hide"
# shows only the tray icon and that a click on the icon brings the window.
# Usage: tests/gui/program_screenshots.sh ZEMBRA OUTDIR
set -euo pipefail

if [ "${1:-}" = --inside ]; then
    zembra=$2 out=$3
    trayer --edge bottom --align right --widthtype pixel --width 96 --heighttype pixel \
        --height 32 --transparent false --tint 0xd0d0d0 --SetDockType true &
    pids=($!)
    trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
    sleep 0.5
    unset QT_QPA_PLATFORM
    dir=$(mktemp -d)
    trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$dir"' EXIT

    shoot() {  # name: waits for the main window and writes out/name.png
        local id=""
        for _ in $(seq 50); do
            id=$(xdotool search --onlyvisible --name 'Zembra V1.26' 2>/dev/null | head -1) && [ -n "$id" ] && break
            sleep 0.1
        done
        [ -n "$id" ] || { echo "no window for $1" >&2; return 1; }
        sleep 0.8
        import -window "$id" "$out/$1.png"
        echo "$id"
    }

    # The settings page, as a first start shows it.
    "$zembra" --dir "$dir" & pids+=($!)
    shoot program-settings >/dev/null
    kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true; unset 'pids[-1]'

    # The log page: with bAutoRun the cycle starts at once and the page shows its lines
    # (the IP source here is a closed port, so the check fails and says so).
    printf '[SETTING]\nbAutoRun=1\nstrIPSource=http://127.0.0.1:9/ip2city.asp\n' > "$dir/settings.ini"
    "$zembra" --dir "$dir" & pids+=($!)
    shoot program-log >/dev/null
    kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true; unset 'pids[-1]'

    # Started hidden: no window until the tray icon is clicked.
    "$zembra" hide --dir "$dir" & pids+=($!)
    sleep 2
    if xdotool search --onlyvisible --name 'Zembra V1.26' >/dev/null 2>&1; then
        echo "zembra hide showed its window" >&2
        exit 1
    fi
    import -window root "$out/program-hidden.png"
    # The icon is the program's window that the tray embedded (the others are 1x1).
    clicked=no
    for w in $(xdotool search --pid "${pids[-1]}" 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        if [ "$WIDTH" -gt 4 ] && [ "$WIDTH" -lt 64 ]; then
            xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
            clicked=yes
            break
        fi
    done
    [ $clicked = yes ] || { echo "no tray icon to click" >&2; exit 1; }
    shoot program-after-tray-click >/dev/null
    kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true; unset 'pids[-1]'
    exit 0
fi

[ $# -eq 2 ] || { echo "usage: $0 ZEMBRA OUTDIR" >&2; exit 2; }
mkdir -p "$2"
exec xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96 -nolisten tcp" "$0" --inside "$1" "$2"
