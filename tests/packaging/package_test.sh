#!/usr/bin/env bash
# The Debian packages as a user gets them: cpack makes zembra (and, with the desktop,
# zembra-desktop) from this build tree; their control data and file lists are checked and
# lintian passes them; dpkg installs them into a scratch root. There the program, seen at
# /usr/bin/zembra through an overlay in a mount namespace of its own (the real system is
# never touched), runs one check against a page of a local nginx, as root and as an
# ordinary user, and keeps its files in ~/.config/zembra; the same program in a folder of
# its own keeps them beside itself; the desktop loads its module; the manual page formats
# without a warning and systemd checks the service. After a purge nothing is left.
#   package_test.sh BUILD_DIR VERSION WITH_QT
set -euo pipefail
build=$1 version=$2 with_qt=$3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Text cut out of the page by the settings below, and the settings naming the local page.
address=203.0.113.7
settings() {
    printf '[SETTING]\nstrIPSource=http://127.0.0.1:%s/ip.html\nstrFmt=IP:[*]\n' "$1"
}
stored() { grep -q "^LastIP=$address" "$1/settings.ini"; }

# Inside the mount namespace: the scratch root's /usr over the real one, then one check by
# root (its ~/.config/zembra, then ZEMBRA_DIR) and one by an ordinary user
# ($XDG_CONFIG_HOME/zembra).
if [ "$build" = --installed ]; then
    root=$2 work=$3 port=$4
    mount -t overlay overlay -o "lowerdir=/usr,upperdir=$root/usr,workdir=$work/overlay" /usr
    once() {  # folder the files must be in, then the runner's environment and command
        local folder=$1 code=0
        shift
        settings "$port" >"$folder/settings.ini"
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u ZEMBRA_DIR -u XDG_CONFIG_HOME \
            "$@" timeout 60 /usr/bin/zembra --headless --once >"$work/once.out" 2>&1 || code=$?
        [ $code = 0 ] || fail "/usr/bin/zembra --headless --once ($*) exited $code: $(cat "$work/once.out")"
        stored "$folder" || fail "($*) stored no address in $folder: $(cat "$work/once.out")"
        [ -f "$folder/zembra.lock" ] || fail "($*) kept its lock elsewhere than in $folder"
    }
    # Settings beside the program name a port where nobody listens: a run that used the
    # program's folder fails without asking the default source on the internet.
    printf '[SETTING]\nstrIPSource=http://127.0.0.1:1/ip.html\n' >/usr/bin/settings.ini
    mkdir -p "$work/root-home/.config/zembra" "$work/named" "$work/user-home/config/zembra"
    once "$work/root-home/.config/zembra" HOME="$work/root-home"
    once "$work/named" HOME="$work/root-home" ZEMBRA_DIR="$work/named"
    chown -R 65534:65534 "$work/user-home"
    once "$work/user-home/config/zembra" HOME="$work/user-home" \
        XDG_CONFIG_HOME="$work/user-home/config" setpriv --reuid=65534 --regid=65534 --clear-groups
    rm /usr/bin/settings.ini
    exit 0
fi

work=$(mktemp -d)
source "$(dirname "$0")/../support/loopback.sh"

# The packages and their names.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
arch=$(dpkg --print-architecture)
names=(zembra)
[ "$with_qt" = ON ] && names+=(zembra-desktop)
debs=()
for name in "${names[@]}"; do
    debs+=("$work/out/${name}_${version}_${arch}.deb")
    [ -f "${debs[-1]}" ] || fail "no ${name}_${version}_${arch}.deb among: $(ls "$work/out")"
done
[ "$(find "$work/out" -maxdepth 1 -name '*.deb' | wc -l)" = ${#names[@]} ] ||
    fail "packages other than ${names[*]}: $(ls "$work/out")"

# Each package's control data, files and changelog. The headless package needs no Qt.
check_package() {  # name, deb, needed dependencies (patterns)...
    local name=$1 deb=$2
    shift 2
    local field
    for field in Maintainer Description; do
        [ -n "$(dpkg-deb -f "$deb" $field)" ] || fail "$name: no $field"
    done
    [ "$(dpkg-deb -f "$deb" Package)" = "$name" ] || fail "$name: Package: $(dpkg-deb -f "$deb" Package)"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$name: Version: $(dpkg-deb -f "$deb" Version)"
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$name: Architecture"
    local depends dep item found items
    depends=$(dpkg-deb -f "$deb" Depends)
    for dep in "$@"; do
        found=0
        IFS=',' read -ra items <<<"$depends"
        for item in "${items[@]}"; do
            item=${item# }
            # shellcheck disable=SC2053  # the needed entry is a pattern
            [[ $item == $dep ]] && found=1
        done
        [ $found = 1 ] || fail "$name: Depends lacks \"$dep\": $depends"
    done
    # No maintainer scripts: nothing runs ldconfig or anything else at installation.
    local control
    control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort | xargs)
    [ "$control" = "control md5sums" ] || fail "$name: control files: $control"
    local owners
    owners=$(dpkg-deb -c "$deb" | awk '{print $2}' | sort -u)
    [ "$owners" = root/root ] || fail "$name: files owned by $owners"
    local changelog
    changelog=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/share/doc/$name/changelog.gz" | zcat | head -1)
    [[ $changelog == "zembra ($version) "* ]] || fail "$name: the changelog begins: $changelog"
}
files_of() { dpkg-deb --fsys-tarfile "$1" | tar -t | grep -v '/$' | sed 's|^\./||' | sort; }
same_files() {  # what, expected list, actual list
    [ "$2" = "$3" ] || fail "$1 differ:
$(diff <(echo "$2") <(echo "$3"))"
}

check_package zembra "${debs[0]}" "libc6 (>= *" "libssl3"
headless_depends=$(dpkg-deb -f "${debs[0]}" Depends)
if grep -qi qt <<<"$headless_depends"; then
    fail "zembra depends on Qt: $headless_depends"
fi
expected=(
    usr/bin/zembra
    usr/lib/zembra/libsmtp.so
    usr/lib/systemd/user/zembra.service
    usr/share/doc/zembra/changelog.gz
    usr/share/doc/zembra/copyright
    usr/share/man/man1/zembra.1.gz
)
want=$(printf '%s\n' "${expected[@]}" | sort)
same_files "zembra's files" "$want" "$(files_of "${debs[0]}")"
if [ "$with_qt" = ON ]; then
    check_package zembra-desktop "${debs[1]}" "zembra (= $version)" "libqt6widgets6 (>= *" \
        "qt6-qpa-plugins" "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei"
    desktop=(
        usr/lib/zembra/zembra-desktop.so
        usr/share/applications/zembra.desktop
        usr/share/doc/zembra-desktop/changelog.gz
        usr/share/doc/zembra-desktop/copyright
        usr/share/icons/hicolor/256x256/apps/zembra.png
        usr/share/icons/hicolor/scalable/apps/zembra.svg
    )
    same_files "zembra-desktop's files" "$(printf '%s\n' "${desktop[@]}" | sort)" \
        "$(files_of "${debs[1]}")"
    want=$(printf '%s\n' "${expected[@]}" "${desktop[@]}" | sort)
fi
# The program finds its library in its own folder below /usr/lib, not in the loader's path.
dpkg-deb -x "${debs[0]}" "$work/unpacked"
runpath=$(readelf -d "$work/unpacked/usr/bin/zembra" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = '$ORIGIN/../lib/zembra' ] || fail "RUNPATH: $runpath"

# lintian: no error, and no warning but the one kept (the desktop entry starts zembra,
# which the package it depends on installs).
lint=$(lintian --fail-on error,warning --suppress-tags desktop-command-not-in-package "${debs[@]}" 2>&1) ||
    fail "lintian: $lint"

# The manual page formats without a warning.
warnings=$(zcat "$work/unpacked/usr/share/man/man1/zembra.1.gz" | groff -k -man -Tutf8 -ww -z 2>&1)
[ -z "$warnings" ] || fail "the manual page: $warnings"

# systemd checks the service; its program is the unpacked one, and man finds its
# Documentation page there.
unpacked=$work/unpacked
mkdir -p "$work/run" && chmod 700 "$work/run"
sed "s|/usr/bin/zembra|$unpacked/usr/bin/zembra|" "$unpacked/usr/lib/systemd/user/zembra.service" \
    >"$work/zembra.service"
grep -q "^ExecStart=$unpacked/usr/bin/zembra --headless" "$work/zembra.service" ||
    fail "ExecStart: $(grep ExecStart "$unpacked/usr/lib/systemd/user/zembra.service")"
report=$(XDG_RUNTIME_DIR=$work/run MANPATH=$unpacked/usr/share/man \
    systemd-analyze verify --user "$work/zembra.service" 2>&1) || fail "systemd-analyze: $report"
[ -z "$report" ] || fail "systemd-analyze: $report"

# Installing into a scratch root, and running the installed program there, need root.
if [ "$(id -u)" != 0 ]; then
    echo "package: not root, so the packages were not installed and run (the rest passed)"
    exit 77
fi
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$work/overlay"
touch "$root/var/lib/dpkg/status"
chmod 711 "$work"
dpkg_root() { dpkg --root="$root" --log="$work/dpkg.log" --force-depends "$@" >>"$work/dpkg.out" 2>&1 ||
    fail "dpkg $*: $(cat "$work/dpkg.out")"; }
dpkg_root --install "${debs[@]}"
same_files "the installed files" "$want" \
    "$(find "$root" -path "$root/var" -prune -o -type f -printf '%P\n' | sort)"

mkdir -p "$work/nginx/www"
printf '<p>IP:[%s]</p>\n' "$address" >"$work/nginx/www/ip.html"
loopback_start_nginx

# The installed program, as root and as an ordinary user: its files go to ~/.config/zembra
# (or ZEMBRA_DIR), none into the scratch root.
unshare --mount --propagation private "$0" --installed "$root" "$work" "$nginx_port"
same_files "the installed files after the runs" "$want" \
    "$(find "$root" -path "$root/var" -prune -o -type f -printf '%P\n' | sort)"

# The same program in a folder of its own (the scratch root is not a system folder) keeps
# its files beside itself.
settings "$nginx_port" >"$root/usr/bin/settings.ini"
code=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u ZEMBRA_DIR \
    timeout 60 "$root/usr/bin/zembra" --headless --once >"$work/once.out" 2>&1 || code=$?
[ $code = 0 ] || fail "$root/usr/bin/zembra --headless --once exited $code: $(cat "$work/once.out")"
grep -q "最新IP: \[$address\]" "$work/once.out" || fail "no address logged: $(cat "$work/once.out")"
stored "$root/usr/bin" || fail "the program in a folder of its own stored no address beside itself"
rm "$root/usr/bin/settings.ini" "$root/usr/bin/zembra.lock"

# The installed desktop loads its own module.
if [ "$with_qt" = ON ]; then
    mkdir -p "$work/desktop"
    settings "$nginx_port" >"$work/desktop/settings.ini"
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/run "$root/usr/bin/zembra" --dir "$work/desktop" \
        >"$work/desktop.out" 2>&1 &
    shown=$!
    pids+=($shown)
    module="$root/usr/lib/zembra/zembra-desktop.so"
    loaded=0
    for _ in $(seq 200); do
        grep -qF "$module" "/proc/$shown/maps" 2>/dev/null && { loaded=1; break; }
        sleep 0.1
    done
    [ $loaded = 1 ] || fail "the installed desktop did not load $module: $(cat "$work/desktop.out")"
    kill "$shown" && wait "$shown" || true
fi

# A purge leaves nothing behind but dpkg's own records.
dpkg_root --purge "${names[@]}"
left=$(find "$root" -mindepth 1 -path "$root/var/lib/dpkg" -prune -o -print | grep -vx "$root/var\|$root/var/lib" || true)
[ -z "$left" ] || fail "left after the purge: $left"
echo "packages ${names[*]} checked"
