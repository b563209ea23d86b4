#!/usr/bin/env bash
# scripts/run itself, in a scratch copy of the tree whose setup does nothing, with a cmake
# that only notes its calls and a program that only notes its arguments: what it builds,
# what it says, which program it starts and with which arguments, with and without a
# display, with the desktop module built and without it, and when the build fails.
#   run_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

tree=$work/tree
mkdir -p "$tree/scripts" "$tree/build/bin" "$work/path"
cp "$source_dir/scripts/run" "$tree/scripts/run"
printf '#!/bin/sh\n' >"$tree/scripts/setup"
cat >"$work/path/cmake" <<'CMAKE'
#!/bin/sh
echo "cmake $*" >>"$RUN_TEST_WORK/cmake.log"
[ -z "${RUN_TEST_BUILD_FAILS:-}" ] || { echo "ninja: build stopped"; exit 1; }
CMAKE
# One argument a line, so that blanks inside an argument show.
cat >"$tree/build/bin/zembra" <<'PROGRAM'
#!/bin/sh
printf '%s\n' "$@" >"$RUN_TEST_WORK/started"
PROGRAM
chmod +x "$tree/scripts/run" "$tree/scripts/setup" "$work/path/cmake" "$tree/build/bin/zembra"
export RUN_TEST_WORK=$work

module=$tree/build/lib/zembra/zembra-desktop.so
mkdir -p "$(dirname "$module")"
# check DISPLAY|none built(yes|no) STARTED SAID ARGUMENTS...: scripts/run with ARGUMENTS
# builds, says so, says SAID (empty: nothing) as its one line of what it starts, and
# starts the program with STARTED (its arguments, one a line).
check() {
    local display=$1 built=$2 want=$3 said=$4
    shift 4
    local trace="scripts/run $* ($display, module built: $built)" code=0
    if [ "$built" = yes ]; then touch "$module"; else rm -f "$module"; fi
    rm -f "$work/started" "$work/cmake.log"
    local env=(-u DISPLAY -u WAYLAND_DISPLAY)
    [ "$display" = none ] || env+=("$display")
    env "${env[@]}" PATH="$work/path:$PATH" "$tree/scripts/run" "$@" >"$work/out" 2>"$work/err" ||
        code=$?
    [ $code = 0 ] || fail "$trace exited $code: $(cat "$work/err")"
    [ -f "$work/started" ] || fail "$trace started nothing: $(cat "$work/err")"
    [ "$(cat "$work/started")" = "$want" ] || fail "$trace started with: $(cat "$work/started")"
    grep -q '^run: building build/' "$work/err" || fail "$trace did not say it builds: $(cat "$work/err")"
    grep -qx 'cmake --build build -j [0-9]*' "$work/cmake.log" || fail "$trace built: $(cat "$work/cmake.log")"
    local lines
    lines=$(grep '^run: .*start' "$work/err" || true)
    [ "$lines" = "$said" ] || fail "$trace said: $(cat "$work/err")"
}
desktop="run: starting the desktop program: build/bin/zembra"
no_display="run: no display here; starting the headless program (Ctrl+C ends it)"
no_module="run: built without the desktop; starting the headless program (Ctrl+C ends it)"
check DISPLAY=:7 yes "" "$desktop "
check DISPLAY=:7 yes "hide" "$desktop hide" hide
check WAYLAND_DISPLAY=wayland-0 yes "hide" "$desktop hide" hide
check DISPLAY=:7 yes $'--dir\n/tmp/a b' "$desktop --dir /tmp/a b" --dir "/tmp/a b"
check none yes $'--headless\nhide' "$no_display" hide
check none yes "--headless" "$no_display"
check DISPLAY=:7 no $'--headless\nhide' "$no_module" hide
check none no "--headless" "$no_module"
check DISPLAY=:7 yes $'--headless\n--once' \
    "run: starting the headless program: build/bin/zembra --headless --once" --headless --once
check none no "--help" "" --help

# A failed build shows its output and starts nothing.
rm -f "$work/started"
code=0
RUN_TEST_BUILD_FAILS=1 PATH="$work/path:$PATH" "$tree/scripts/run" >"$work/out" 2>"$work/err" || code=$?
[ $code = 1 ] || fail "a failed build exited $code"
grep -q 'ninja: build stopped' "$work/err" || fail "a failed build showed: $(cat "$work/err")"
[ ! -f "$work/started" ] || fail "a failed build started the program"
echo "scripts/run checked"
