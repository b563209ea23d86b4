#!/usr/bin/env bash
# The program side by side with the tools a user could script the same job with, on
# loopback: one check against nginx beside curl fetching the same page, the test mail
# against an SMTP server beside curl sending the same mail with the same login, the idle
# headless program's memory and wake-ups, the desktop's start beside a Qt hello-world
# window, and the in-process figures of the benchmark binary. Every server is started
# here on a free loopback port and ended here. The last lines are the table of the goals.
#
#   bench/compare.sh [--quick] [--build DIR] [--zembra PROGRAM]
#
#   --quick           a few runs of each, to see that it all still works
#   --build DIR       a Release build tree (default build-release, configured and built
#                     here when it is missing)
#   --zembra PROGRAM  the program to measure (default DIR/bin/zembra), to set an older
#                     build beside the helpers of this one
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-release
zembra=
quick=0
while [ $# -gt 0 ]; do
    case $1 in
        --quick) quick=1 ;;
        --build) build=$(realpath "$2"); shift ;;
        --zembra) zembra=$(realpath "$2"); shift ;;
        *) echo "usage: bench/compare.sh [--quick] [--build DIR] [--zembra PROGRAM]" >&2; exit 2 ;;
    esac
    shift
done

if [ ! -x "$build/bin/zembra_bench" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target zembra zembra_bench stored_password qt_hello window_timer >/dev/null
fi
zembra=${zembra:-$build/bin/zembra}
if [ $quick = 1 ]; then
    runs=5 desk_runs=1 settle=3 bench_args=(--benchmark_min_time=0.05)
else
    runs=100 desk_runs=7 settle=10 bench_args=()
fi

work=$(mktemp -d)
source "$root/tests/support/loopback.sh"

mkdir -p "$work/nginx/www"
printf 'IP:[203.0.113.7]\n' >"$work/nginx/www/ip.html"
loopback_start_nginx
url=http://127.0.0.1:$nginx_port/ip.html

# The tests' SMTP server: aiosmtpd with AUTH LOGIN, one user.
user=watcher@example.cn
password='s3cret-pass'
mkdir -p "$work/mail"
/usr/bin/python3 "$root/tests/support/smtp_server.py" --dir "$work/mail" --user "$user" \
    --password "$password" >"$work/smtp.out" 2>"$work/smtp.err" &
pids+=($!)
loopback_wait_for grep -q PORT "$work/smtp.out"
smtp_port=$(awk '/PORT/ {print $2}' "$work/smtp.out")

# The program's folder: the page above, the mail server above, the address already
# reported, so a check is the everyday one that finds nothing new.
folder=$work/zembra
mkdir -p "$folder"
cat >"$folder/settings.ini" <<EOF
[SETTING]
bAutoRun=1
bAlwaysReport=0
bPop=0
strIPSource=$url
strFmt=IP:[*]
nMinute=10
bExec=0
[EMAIL]
bSendEmail=0
strSmtp=127.0.0.1
Port=$smtp_port
strUserName=$user
strPwd=$("$build/bin/stored_password" "$password")
strRecvName=owner@example.cn
strContent=Host @HOSTNAME: @OLDIP -> @NEWIP
[IP]
LastIP=203.0.113.7
EOF

# The mail curl sends is the one the program sent, byte for byte.
"$zembra" --headless --test mail --dir "$folder" >/dev/null
mail=$work/mail.eml
cp "$work/mail/1.eml" "$mail"

hyper() {  # name json command-a command-b
    local json=$1
    shift
    hyperfine -N --warmup 5 --runs $runs --style none --export-json "$json" "$@" >/dev/null
}

echo "== one check: zembra --headless --once beside curl fetching the same page ($runs runs)"
hyper "$work/once.json" -n curl "curl -s -o /dev/null $url" \
    -n zembra "$zembra --headless --once --dir $folder"
echo "== the test mail: zembra --headless --test mail beside curl smtp:// ($runs runs)"
hyper "$work/mail.json" \
    -n curl "curl -s smtp://127.0.0.1:$smtp_port --user $user:$password --login-options AUTH=LOGIN --mail-from $user --mail-rcpt owner@example.cn -T $mail" \
    -n zembra "$zembra --headless --test mail --dir $folder"

# The same on one processor: the program hands its work to a worker thread and back, and
# on a virtual machine each wake-up on another, idle processor costs milliseconds that a
# single-threaded curl never pays; pinned, both pay only for their work.
cpu=$(($(nproc) - 1))
echo "== the same, both pinned to processor $cpu"
hyper "$work/once_cpu.json" -n curl "taskset -c $cpu curl -s -o /dev/null $url" \
    -n zembra "taskset -c $cpu $zembra --headless --once --dir $folder"
hyper "$work/mail_cpu.json" \
    -n curl "taskset -c $cpu curl -s smtp://127.0.0.1:$smtp_port --user $user:$password --login-options AUTH=LOGIN --mail-from $user --mail-rcpt owner@example.cn -T $mail" \
    -n zembra "taskset -c $cpu $zembra --headless --test mail --dir $folder"

echo "== idle zembra --headless: resident memory and wake-ups"
"$zembra" --headless --dir "$folder" >/dev/null &
idle=$!
pids+=($idle)
sleep 2
switches() {
    cat /proc/"$idle"/task/*/status | awk '/ctxt_switches/ {n += $2} END {print n}'
}
before=$(switches)
sleep $settle
after=$(switches)
idle_rss=$(awk '/VmRSS/ {print $2}' /proc/"$idle"/status)
idle_wakeups=$(awk -v a="$before" -v b="$after" -v s="$settle" 'BEGIN {printf "%.1f", (b - a) / s}')
kill "$idle"
wait "$idle" 2>/dev/null || true

desk=none
if [ -x "$build/bin/qt_hello" ] && [ -x "$build/bin/window_timer" ] && command -v Xvfb >/dev/null &&
    command -v dbus-daemon >/dev/null; then
    echo "== desktop: exec to mapped window, resident after ${settle} s ($desk_runs runs each)"
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
    pids+=($!)
    exec 3>&-
    loopback_wait_for test -s "$work/display"
    export DISPLAY=:$(cat "$work/display")
    # A session bus, as a desktop has: without one Qt would start a bus of its own for
    # each program and leave it behind.
    dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 \
        3>"$work/bus.address" 4>"$work/bus.pid"
    pids+=($(cat "$work/bus.pid"))
    DBUS_SESSION_BUS_ADDRESS=$(cat "$work/bus.address")
    export DBUS_SESSION_BUS_ADDRESS
    for i in $(seq $desk_runs); do
        "$build/bin/window_timer" $settle "$build/bin/qt_hello" >>"$work/hello.txt" 2>/dev/null || true
        "$build/bin/window_timer" $settle "$build/bin/qt_hello" 你好，世界 >>"$work/hello_cjk.txt" \
            2>/dev/null || true
        "$build/bin/window_timer" $settle "$zembra" --dir "$folder" >>"$work/desk.txt" 2>/dev/null ||
            true
    done
    desk=$work
fi

echo "== in-process: the benchmark binary"
"$build/bin/zembra_bench" --benchmark_filter='IpQuery/|RoundTrip|SmtpSession' \
    "${bench_args[@]}" \
    --benchmark_format=json --benchmark_out="$work/inproc.json" --benchmark_out_format=json \
    >/dev/null 2>&1 || echo "compare: the benchmark binary failed" >&2

/usr/bin/python3 - "$work" "$desk" "$idle_rss" "$idle_wakeups" <<'EOF'
import json, os, statistics, sys

work, desk, idle_rss, idle_wakeups = sys.argv[1:5]
rows = []
info = []

def row(what, ours, peer, ratio, goal, met):
    rows.append((what, ours, peer, "" if ratio is None else f"{ratio:.2f}x", goal,
                 "" if met is None else "yes" if met else "NO"))

def process(name, what):
    results = {r["command"]: r for r in json.load(open(os.path.join(work, name)))["results"]}
    z, c = results["zembra"], results["curl"]
    wall = (statistics.median(z["times"]), statistics.median(c["times"]))
    cpu = (z["user"] + z["system"], c["user"] + c["system"])
    for kind, (a, b) in (("wall", wall), ("CPU", cpu)):
        row(f"{what}, {kind}", f"{a * 1e3:.2f} ms", f"curl {b * 1e3:.2f} ms", a / b, "<= 0.5x", a / b <= 0.5)

process("once.json", "--headless --once, one page from nginx")
process("mail.json", "--headless --test mail")
process("once_cpu.json", "--headless --once, both on one processor")
process("mail_cpu.json", "--headless --test mail, both on one processor")

bench = {}
pairs = {}
path = os.path.join(work, "inproc.json")
if os.path.exists(path) and os.path.getsize(path):
    for b in json.load(open(path))["benchmarks"]:
        unit = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "ns")]
        bench[b["name"]] = b["real_time"] * unit
        if b["name"].startswith("BM_QueryOverRoundTrip/") and "ratio" in b:
            pairs[b["name"].split("/")[1]] = b
for name, us in sorted(bench.items()):
    print(f"   {name:45} {us:10.1f} us")
# An in-process query beside a bare round trip to the same server, the two in turn so
# both meet the same load (the benchmark's own medians and ratio).
for case, b in sorted(pairs.items()):
    goal = 2.0 if case == "small" else 3.0
    what = "small page" if case == "small" else "200 KB page"
    row(f"in-process query, {what}, wall", f"{b['query_us']:.0f} us",
        f"bare {b['round_trip_us']:.0f} us", b["ratio"], f"<= {goal:g}x", b["ratio"] <= goal)
    row(f"in-process query, {what}, CPU", f"{b['query_cpu_us']:.0f} us",
        f"bare {b['round_trip_cpu_us']:.0f} us", b["cpu_ratio"], "(not a goal)", None)

rss = int(idle_rss) * 1024 / 1e6
row("idle --headless, resident", f"{rss:.2f} MB", "", None, "< 4 MB", rss < 4)
row("idle --headless, wake-ups per second", idle_wakeups, "", None, "1 (the tick)",
    float(idle_wakeups) <= 1.1)

if desk != "none":
    def runs(name):
        return [tuple(map(float, l.split())) for l in open(os.path.join(desk, name)) if l.strip()]
    z, h, c = runs("desk.txt"), runs("hello.txt"), runs("hello_cjk.txt")
    if z and h:
        for i, (kind, unit, scale) in enumerate((("exec to mapped window", "ms", 1),
                                                  ("resident after the settle time", "MiB", 1024))):
            a = statistics.median(r[i] for r in z) / scale
            b = statistics.median(r[i] for r in h) / scale
            row(f"desktop, {kind}", f"{a:.1f} {unit}", f"Qt hello {b:.1f} {unit}", a / b,
                "<= 1.2x", a / b <= 1.2)
            if c:
                # Not a goal: how much of the distance is the CJK font alone.
                k = statistics.median(r[i] for r in c) / scale
                info.append(f"   Qt hello in Chinese, {kind}: {k:.1f} {unit} "
                            f"(zembra {a / k:.2f}x of it)")

for line in info:
    print(line)
# Wall times of a program with a worker thread suffer first on a busy machine.
print("   load average at the end:", open("/proc/loadavg").read().split()[0],
      "on", os.cpu_count(), "processors")
print()
print("| what | zembra | peer | ratio | goal | met |")
print("|---|---|---|---|---|---|")
for what, ours, peer, ratio, goal, met in rows:
    print(f"| {what} | {ours} | {peer} | {ratio} | {goal} | {met} |")
EOF
