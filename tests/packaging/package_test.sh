#!/usr/bin/env bash
# The Debian package as a user gets it: cpack makes it from this build tree; its control
# data and file list are checked; it is unpacked into a scratch root, whose program runs
# one check against a page of a local nginx and starts its desktop from the unpacked
# module; the manual page is formatted without a warning and systemd checks the service.
#   package_test.sh BUILD_DIR VERSION LIBDIR WITH_QT
set -euo pipefail
build=$1 version=$2 libdir=$3 with_qt=$4

work=$(mktemp -d)
source "$(dirname "$0")/../support/loopback.sh"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The package and its name.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
arch=$(dpkg --print-architecture)
deb=$work/out/zembra_${version}_${arch}.deb
[ -f "$deb" ] || fail "no zembra_${version}_${arch}.deb among: $(ls "$work/out")"

# Its control data.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zembra ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
needed=("libc6 (>= *" "libssl3")
if [ "$with_qt" = ON ]; then
    needed+=("libqt6widgets6 (>= *" "qt6-qpa-plugins" "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei")
fi
depends=$(field Depends)
for dep in "${needed[@]}"; do
    found=0
    IFS=',' read -ra items <<<"$depends"
    for item in "${items[@]}"; do
        item=${item# }
        # shellcheck disable=SC2053  # the needed entry is a pattern
        [[ $item == $dep ]] && found=1
    done
    [ $found = 1 ] || fail "Depends lacks \"$dep\": $depends"
done

# Its files: exactly these.
expected=(
    usr/bin/zembra
    "usr/$libdir/libsmtp.so"
    usr/lib/systemd/user/zembra.service
    usr/share/man/man1/zembra.1.gz
)
if [ "$with_qt" = ON ]; then
    expected+=(
        "usr/$libdir/zembra/zembra-desktop.so"
        usr/share/applications/zembra.desktop
        usr/share/icons/hicolor/256x256/apps/zembra.png
        usr/share/icons/hicolor/scalable/apps/zembra.svg
    )
fi
actual=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort)
want=$(printf '%s\n' "${expected[@]}" | sort)
[ "$actual" = "$want" ] || fail "files differ:
$(diff <(echo "$want") <(echo "$actual"))"
owners=$(dpkg-deb -c "$deb" | awk '{print $2}' | sort -u)
[ "$owners" = root/root ] || fail "files owned by $owners"

root=$work/root
dpkg -x "$deb" "$root"
[ -x "$root/usr/bin/zembra" ] || fail "usr/bin/zembra is not executable"

# One check with the unpacked program against nginx.
mkdir -p "$work/nginx/www" "$work/home"
printf '<p>IP:[203.0.113.7]</p>\n' >"$work/nginx/www/ip.html"
loopback_start_nginx
printf '[SETTING]\nstrIPSource=http://127.0.0.1:%s/ip.html\nstrFmt=IP:[*]\n' "$nginx_port" \
    >"$work/home/settings.ini"
code=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u ZEMBRA_DIR \
    timeout 60 "$root/usr/bin/zembra" --headless --once --dir "$work/home" \
    >"$work/once.out" 2>&1 || code=$?
[ $code = 0 ] || fail "the unpacked zembra --headless --once exited $code: $(cat "$work/once.out")"
grep -q '最新IP: \[203.0.113.7\]' "$work/once.out" || fail "no address logged: $(cat "$work/once.out")"
grep -q '^LastIP=203.0.113.7' "$work/home/settings.ini" || fail "the address was not stored"

# The unpacked desktop loads its own module.
if [ "$with_qt" = ON ]; then
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work "$root/usr/bin/zembra" --dir "$work/home" \
        >"$work/desktop.out" 2>&1 &
    desktop=$!
    pids+=($desktop)
    module="$root/usr/$libdir/zembra/zembra-desktop.so"
    loaded=0
    for _ in $(seq 200); do
        grep -qF "$module" "/proc/$desktop/maps" 2>/dev/null && { loaded=1; break; }
        sleep 0.1
    done
    [ $loaded = 1 ] || fail "the unpacked desktop did not load $module: $(cat "$work/desktop.out")"
fi

# The manual page formats without a warning.
warnings=$(zcat "$root/usr/share/man/man1/zembra.1.gz" | groff -k -man -Tutf8 -ww -z 2>&1)
[ -z "$warnings" ] || fail "the manual page: $warnings"

# systemd checks the service; its program is the unpacked one, and man finds its
# Documentation page in the scratch root.
mkdir -p "$work/run" && chmod 700 "$work/run"
sed "s|/usr/bin/zembra|$root/usr/bin/zembra|" "$root/usr/lib/systemd/user/zembra.service" \
    >"$work/zembra.service"
grep -q "^ExecStart=$root/usr/bin/zembra --headless" "$work/zembra.service" ||
    fail "ExecStart: $(grep ExecStart "$root/usr/lib/systemd/user/zembra.service")"
report=$(XDG_RUNTIME_DIR=$work/run MANPATH=$root/usr/share/man \
    systemd-analyze verify --user "$work/zembra.service" 2>&1) || fail "systemd-analyze: $report"
[ -z "$report" ] || fail "systemd-analyze: $report"
echo "package $(basename "$deb") checked"
