# Waiting on a virtual X display: each wait looks again until its condition holds and
# fails after its time-out, so a slow machine waits longer and a fast one not at all.
# Sourced by the screenshot scripts.

# wait_for SECONDS COMMAND...: true as soon as COMMAND succeeds; false after SECONDS.
wait_for() {
    local until=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$until" ] || return 1
        sleep 0.1
    done
}

# The tray (trayer) is on the screen.
tray_up() {
    [ -n "$(xdotool search --onlyvisible --class trayer 2>/dev/null)" ]
}

# start_tray: starts trayer in the background (its pid in tray_pid) and waits for it.
start_tray() {
    trayer --edge bottom --align right --widthtype pixel --width 96 --heighttype pixel \
        --height 32 --transparent false --tint 0xd0d0d0 --SetDockType true &
    tray_pid=$!
    wait_for 10 tray_up || { echo "the tray did not come up" >&2; return 1; }
}

# settled WINDOW: two pictures of the window in a row are the same, so it has been drawn.
settled() {
    local now
    now=$(import -window "$1" png:- 2>/dev/null | md5sum) || return 1
    [ "$now" = "${last_picture:-}" ] && return 0
    last_picture=$now
    return 1
}
