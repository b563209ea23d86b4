#!/usr/bin/env bash
# Starts the real program on a virtual X display with a tray (trayer) and writes PNG
# screenshots of its two pages, to be looked at by eye; then checks that "zembra hide"
# shows only the tray icon, that a click on the icon brings the window, that a second
# start on the same folder brings it too, and that 退出 in the tray menu ends the program.
# Usage: tests/gui/program_screenshots.sh ZEMBRA OUTDIR
set -euo pipefail

if [ "${1:-}" = --inside ]; then
    zembra=$2 out=$3
    source "$(dirname "$0")/x_wait.sh"
    dir=$(mktemp -d)
    pids=()
    trap 'kill "${tray_pid:-}" "${pids[@]}" 2>/dev/null || true; rm -rf "$dir"' EXIT
    start_tray
    unset QT_QPA_PLATFORM
    title='Zembra V[0-9]'

    main_window() {  # the id of the program's visible main window, if it shows one
        id=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1)
        [ -n "$id" ]
    }
    tray_icon() {  # the icon is the program's window the tray embedded (the others are 1x1)
        local w
        for w in $(xdotool search --pid "${pids[-1]}" 2>/dev/null); do
            eval "$(xdotool getwindowgeometry --shell "$w")"
            if [ "$WIDTH" -gt 4 ] && [ "$WIDTH" -lt 64 ]; then
                icon_at="$((X + WIDTH / 2)) $((Y + HEIGHT / 2))"
                return 0
            fi
        done
        return 1
    }
    shoot() {  # name: waits for the main window to show and settle, writes out/name.png
        wait_for 10 main_window || { echo "no window for $1" >&2; return 1; }
        last_picture=
        wait_for 10 settled "$id" || { echo "the window for $1 did not settle" >&2; return 1; }
        import -window "$id" "$out/$1.png"
    }
    ended() {  # pid: the process is gone, or has ended and waits to be reaped
        ! kill -0 "$1" 2>/dev/null || grep -q '^State:.*zombie' "/proc/$1/status"
    }
    stop_last() {
        kill "${pids[-1]}"
        wait "${pids[-1]}" 2>/dev/null || true
        unset 'pids[-1]'
    }

    # The settings page, as a first start shows it.
    "$zembra" --dir "$dir" & pids+=($!)
    shoot program-settings
    stop_last

    # The log page: with bAutoRun the cycle starts at once and the page shows its lines
    # (the IP source here is a closed port, so the check fails and says so).
    printf '[SETTING]\nbAutoRun=1\nstrIPSource=http://127.0.0.1:9/ip2city.asp\n' > "$dir/settings.ini"
    "$zembra" --dir "$dir" & pids+=($!)
    shoot program-log
    stop_last

    # Started hidden: the tray icon comes, and no window until the icon is clicked.
    "$zembra" hide --dir "$dir" & pids+=($!)
    wait_for 10 tray_icon || { echo "no tray icon to click" >&2; exit 1; }
    # Once the screen has settled, a window the program showed would be there.
    last_picture=
    wait_for 10 settled root || { echo "the screen did not settle" >&2; exit 1; }
    if main_window; then
        echo "zembra hide showed its window" >&2
        exit 1
    fi
    import -window root "$out/program-hidden.png"
    # The right button opens the tray menu; Esc closes it again.
    # shellcheck disable=SC2086  # "x y"
    xdotool mousemove $icon_at click 3
    last_picture=
    wait_for 10 settled root || { echo "the screen did not settle" >&2; exit 1; }
    import -window root "$out/program-tray-menu.png"
    xdotool key Escape
    # shellcheck disable=SC2086  # "x y"
    xdotool mousemove $icon_at click 1
    shoot program-after-tray-click
    stop_last

    # A second start on the folder of a hidden program brings that one's window and ends.
    "$zembra" hide --dir "$dir" & pids+=($!)
    wait_for 10 tray_icon || { echo "no tray icon" >&2; exit 1; }
    if main_window; then
        echo "zembra hide showed its window" >&2
        exit 1
    fi
    rc=0
    "$zembra" --dir "$dir" 2>"$dir/second.err" || rc=$?
    if [ $rc -ne 3 ] || ! grep -q "its window is shown" "$dir/second.err"; then
        echo "the second start ended with $rc:" >&2
        cat "$dir/second.err" >&2
        exit 1
    fi
    shoot program-second-start

    # 退出 in the tray menu, chosen as the user does: the program ends by itself, with
    # code 0.
    # shellcheck disable=SC2086  # "x y"
    xdotool mousemove $icon_at click 3
    last_picture=
    wait_for 10 settled root || { echo "the screen did not settle" >&2; exit 1; }
    xdotool key Up Return  # the menu's last item
    if ! wait_for 10 ended "${pids[-1]}"; then
        echo "the program did not end after 退出 in the tray menu" >&2
        exit 1
    fi
    rc=0
    wait "${pids[-1]}" || rc=$?
    unset 'pids[-1]'
    if [ $rc -ne 0 ]; then
        echo "the program ended with $rc after 退出 in the tray menu" >&2
        exit 1
    fi
    exit 0
fi

[ $# -eq 2 ] || { echo "usage: $0 ZEMBRA OUTDIR" >&2; exit 2; }
mkdir -p "$2"
# -noreset: a server resets when its last client leaves (a poll of xdotool's, say) and
# refuses the clients that come meanwhile (the tray, the program).
exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x800x24 -dpi 96 -nolisten tcp -noreset" "$0" --inside "$1" "$2"
