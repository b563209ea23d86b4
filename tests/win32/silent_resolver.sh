#!/usr/bin/env bash
# Runs a command (a test program under Wine) in a network and mount namespace of its own,
# where /etc/resolv.conf names a name server on 127.0.0.1 that takes every question and
# never answers, with ZEMBRA_SILENT_RESOLVER set. Usage: silent_resolver.sh COMMAND...
set -euo pipefail
if [ "${ZEMBRA_IN_OWN_NETWORK:-}" != 1 ]; then
    export ZEMBRA_IN_OWN_NETWORK=1
    exec unshare -rnm "$0" "$@"
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/zembra-resolver.XXXXXX")
pid=
finish() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT
ip link set lo up
printf 'nameserver 127.0.0.1\noptions timeout:30 attempts:3\n' >"$work/resolv.conf"
mount --bind "$work/resolv.conf" /etc/resolv.conf
/usr/bin/python3 -c '
import socket, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 53))
print("ready", flush=True)
time.sleep(600)
' >"$work/ready" &
pid=$!
for _ in $(seq 50); do
    grep -q ready "$work/ready" 2>/dev/null && break
    sleep 0.1
done
ZEMBRA_SILENT_RESOLVER=1 "$@"
