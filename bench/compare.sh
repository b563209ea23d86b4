#!/usr/bin/env bash
# The program side by side with its peers, on loopback: one check against nginx beside
# inadyn checking the same page (its cache filled, so that it only checks) and curl
# fetching it, over HTTP and HTTPS and with two processors kept busy; the test mail
# against an SMTP server beside curl sending the same mail with the same login; the idle
# headless program's memory and wake-ups over a stretch with a check in it; the desktop's
# start beside a Qt hello-world window; and the in-process figures of the benchmark binary
# (CPU times from the threads' own clocks). The commands compared are run in rounds, one
# run of each a round, and a ratio is the median of the rounds' ratios. Every server is
# started here on a free loopback port and ended here. The last lines are the table of
# the goals.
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
    rounds=5 desk_runs=1 settle=3 bench_args=(--benchmark_min_time=0.05)
else
    rounds=60 desk_runs=7 settle=10 bench_args=()
fi
curl=$(command -v curl)
inadyn=$(command -v inadyn)

work=$(mktemp -d)
source "$root/tests/support/loopback.sh"

# A certificate for 127.0.0.1, trusted by every client here through its own setting.
cert=$work/cert.pem
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" -out "$cert" 2>/dev/null
nginx_cert=$cert nginx_key=$work/key.pem
mkdir -p "$work/nginx/www"
printf 'IP:[203.0.113.7]\n' >"$work/nginx/www/ip.html"
# The page of the in-process HTTPS benchmark, in its format.
printf '<p>您的IP地址是：[203.0.113.7]</p>\n' >"$work/nginx/www/bench.html"
loopback_start_nginx
url=http://127.0.0.1:$nginx_port/ip.html
tls_url=https://127.0.0.1:$nginx_tls_port/ip.html

# The tests' SMTP server: aiosmtpd with AUTH LOGIN, one user.
user=watcher@example.cn
password='s3cret-pass'
mkdir -p "$work/mail"
/usr/bin/python3 "$root/tests/support/smtp_server.py" --dir "$work/mail" --user "$user" \
    --password "$password" >"$work/smtp.out" 2>"$work/smtp.err" &
pids+=($!)
loopback_wait_for grep -q PORT "$work/smtp.out"
smtp_port=$(awk '/PORT/ {print $2}' "$work/smtp.out")

# The program's folders: a page above, the mail server above, the address already
# reported, so a check is the everyday one that finds nothing new.
make_folder() {  # folder source minutes
    mkdir -p "$1"
    cat >"$1/settings.ini" <<EOF
[SETTING]
bAutoRun=1
bAlwaysReport=0
bPop=0
strIPSource=$2
strFmt=IP:[*]
nMinute=$3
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
}
folder=$work/zembra
make_folder "$folder" "$url" 10
make_folder "$work/zembra_tls" "$tls_url" 10
# A check every minute, so that the idle stretch below has one in it.
make_folder "$work/zembra_idle" "$url" 1

# inadyn with a provider of its own: the page above as its checkip server, the address
# already in its cache, so that a run checks and finds nothing to update. Its update
# server is the same nginx, which it is never asked to use.
inadyn_conf() {  # file checkip-server ssl
    cat >"$1" <<EOF
verify-address = false
ca-trust-file = $cert
custom bench {
    username = watcher
    password = $password
    checkip-server = $2
    checkip-path = /ip.html
    checkip-ssl = $3
    ssl = false
    ddns-server = 127.0.0.1:$nginx_port
    ddns-path = "/update?hostname=%h&myip=%i"
    hostname = host.example.cn
}
EOF
}
mkdir -p "$work/inadyn"
printf '203.0.113.7' >"$work/inadyn/host.example.cn.cache"
inadyn_conf "$work/inadyn.conf" "127.0.0.1:$nginx_port" false
inadyn_conf "$work/inadyn_tls.conf" "127.0.0.1:$nginx_tls_port" true
inadyn_once() {  # conf [log level]
    echo "$inadyn --once --foreground --no-pidfile --loglevel=${2:-notice} -f $1 --cache-dir=$work/inadyn"
}
# Every run must find the page and nothing to update.
for conf in "$work/inadyn.conf" "$work/inadyn_tls.conf"; do
    $(inadyn_once "$conf" info) 2>&1 | grep -q 'No IP# change detected' ||
        { echo "compare: inadyn does not check $conf" >&2; exit 1; }
done
SSL_CERT_FILE=$cert "$zembra" --headless --once --dir "$work/zembra_tls" >/dev/null 2>&1 ||
    { echo "compare: zembra does not check over HTTPS" >&2; exit 1; }

# The mail curl sends is the one the program sent, byte for byte.
"$zembra" --headless --test mail --dir "$folder" >/dev/null
mail=$work/mail.eml
cp "$work/mail/1.eml" "$mail"

rounds() {  # name rounds command-name command ...
    local name=$1 n=$2
    shift 2
    /usr/bin/python3 "$root/bench/rounds.py" "$n" "$work/$name.json" "$@"
}
export SSL_CERT_FILE=$cert

echo "== one check: zembra --once beside inadyn --once and curl ($rounds rounds)"
rounds once $rounds zembra "$zembra --headless --once --dir $folder" \
    inadyn "$(inadyn_once "$work/inadyn.conf")" curl "$curl -s -o /dev/null $url"
echo "== the same over HTTPS ($rounds rounds)"
rounds once_tls $rounds zembra "$zembra --headless --once --dir $work/zembra_tls" \
    inadyn "$(inadyn_once "$work/inadyn_tls.conf")" curl "$curl -s --cacert $cert -o /dev/null $tls_url"
echo "== the test mail: zembra --test mail beside curl smtp:// ($rounds rounds)"
rounds mail $rounds zembra "$zembra --headless --test mail --dir $folder" \
    curl "$curl -s smtp://127.0.0.1:$smtp_port --user $user:$password --login-options AUTH=LOGIN --mail-from $user --mail-rcpt owner@example.cn -T $mail"

# Two processors kept busy by something else, as on a machine that does other work.
echo "== one check with two processors busy ($rounds rounds)"
busy=()
for _ in 1 2; do
    yes >/dev/null &
    busy+=($!)
    pids+=($!)
done
rounds once_load $rounds zembra "$zembra --headless --once --dir $folder" \
    inadyn "$(inadyn_once "$work/inadyn.conf")"
kill "${busy[@]}"

# From two seconds after the start for a minute and a second: the check due a minute
# after the start falls inside, the start-up does not.
idle_seconds=61
echo "== idle zembra --headless: resident memory and wake-ups over ${idle_seconds} s with a check"
"$zembra" --headless --dir "$work/zembra_idle" >"$work/idle.out" 2>&1 &
idle=$!
pids+=($idle)
sleep 2
switches() {
    cat /proc/"$idle"/task/*/status | awk '/ctxt_switches/ {n += $2} END {print n}'
}
before=$(switches)
lines_before=$(wc -l <"$work/idle.out")
sleep $idle_seconds
after=$(switches)
lines_after=$(wc -l <"$work/idle.out")
idle_rss=$(awk '/VmRSS/ {print $2}' /proc/"$idle"/status)
idle_wakeups=$(awk -v a="$before" -v b="$after" -v s="$idle_seconds" 'BEGIN {printf "%.2f", (b - a) / s}')
idle_lines=$((lines_after - lines_before))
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
ZEMBRA_BENCH_HTTPS_URL=https://127.0.0.1:$nginx_tls_port/bench.html \
    "$build/bin/zembra_bench" --benchmark_filter='IpQuery/|RoundTrip|SmtpSession|HttpsQuery' \
    "${bench_args[@]}" \
    --benchmark_format=json --benchmark_out="$work/inproc.json" --benchmark_out_format=json \
    >/dev/null 2>&1 || echo "compare: the benchmark binary failed" >&2

/usr/bin/python3 - "$work" "$desk" "$idle_rss" "$idle_wakeups" "$idle_lines" <<'EOF'
import json, os, statistics, sys

work, desk, idle_rss, idle_wakeups, idle_lines = sys.argv[1:6]
rows = []
info = []
median = statistics.median

def row(what, ours, peer, ratio, goal, limit):
    met = None if limit is None else ratio <= limit
    rows.append((what, ours, peer, "" if ratio is None else f"{ratio:.2f}x", goal,
                 "" if met is None else "yes" if met else "NO"))

def ms(seconds):
    return f"{seconds * 1e3:.2f} ms"

def rounds(name):
    return json.load(open(os.path.join(work, name + ".json")))

def ratio_of_rounds(runs, kind, peer):
    # The rounds' own ratios, each of two runs that met the same load.
    return median(a / b for a, b in zip(runs["zembra"][kind], runs[peer][kind]))

def checks(name, what, goals):
    runs = rounds(name)
    for kind, goal in goals:
        z = median(runs["zembra"][kind])
        others = ", ".join(f"{p} {ms(median(runs[p][kind]))}" for p in runs if p != "zembra")
        r = ratio_of_rounds(runs, kind, "inadyn")
        row(f"{what}, {kind}", ms(z), others, r,
            "" if goal is None else f"<= {goal:g}x inadyn", goal)

checks("once", "one check (--once), plain page", (("cpu", 0.5), ("wall", None)))
checks("once_load", "one check, plain page, two processors busy", (("wall", 1.0), ("cpu", None)))
checks("once_tls", "one check (--once), HTTPS page", (("cpu", 1.0), ("wall", None)))

mail = rounds("mail")
for kind in ("wall", "cpu"):
    z, c = median(mail["zembra"][kind]), median(mail["curl"][kind])
    row(f"--test mail, {kind}", ms(z), f"curl {ms(c)}", ratio_of_rounds(mail, kind, "curl"),
        "<= 0.5x curl", 0.5)

bench = {}
pairs = {}
https = None
path = os.path.join(work, "inproc.json")
if os.path.exists(path) and os.path.getsize(path):
    for b in json.load(open(path))["benchmarks"]:
        unit = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "ns")]
        bench[b["name"]] = b["real_time"] * unit
        if b["name"].startswith("BM_QueryOverRoundTrip/") and "ratio" in b:
            pairs[b["name"].split("/")[1]] = b
        if b["name"].startswith("BM_HttpsQueryAfterFirst") and "cpu_ratio" in b:
            https = b
for name, us in sorted(bench.items()):
    print(f"   {name:45} {us:10.1f} us")
# An in-process query beside a bare round trip to the same server, the two in turn so
# both meet the same load: the medians of the benchmark's runs and of their ratios. The
# CPU times are the threads' own: the query's worker and the thread that takes its log
# lines and result; the round trip's one thread.
names = {"small": "small page", "content_length": "200 KB page in UTF-8",
         "utf16": "200 KB page in UTF-16", "gbk": "200 KB page in GBK"}
for case in ("small", "content_length", "utf16", "gbk"):
    b = pairs.get(case)
    if b is None:
        continue
    what = names[case]
    wall_goal = 2.0 if case == "small" else 3.0
    row(f"in-process query, {what}, wall", f"{b['query_us']:.0f} us",
        f"bare recv loop {b['round_trip_us']:.0f} us", b["ratio"], f"<= {wall_goal:g}x",
        wall_goal)
    cpu_goal = None if case == "small" else 1.5
    row(f"in-process query, {what}, CPU", f"{b['query_cpu_us']:.0f} us",
        f"bare recv loop {b['round_trip_cpu_us']:.0f} us", b["cpu_ratio"],
        "" if cpu_goal is None else f"<= {cpu_goal:g}x", cpu_goal)
if https is not None:
    row("HTTPS check in the running program, a later one beside the first, CPU",
        f"{https['later_cpu_us']:.0f} us", f"first {https['first_cpu_us']:.0f} us",
        https["cpu_ratio"], "<= 0.5x", 0.5)

rss = int(idle_rss) / 1024
row("idle --headless, resident", f"{rss:.2f} MiB", "", None, "< 4 MiB", None)
rows[-1] = rows[-1][:5] + ("yes" if rss < 4 else "NO",)
row(f"idle --headless, wake-ups per second ({idle_lines} log lines in the stretch)",
    idle_wakeups, "", None, "1.1 (the tick)", None)
rows[-1] = rows[-1][:5] + ("yes" if float(idle_wakeups) <= 1.1 else "NO",)
if int(idle_lines) == 0:
    info.append("   idle: no check fell into the stretch (no log line)")

if desk != "none":
    def runs(name):
        return [tuple(map(float, l.split())) for l in open(os.path.join(desk, name)) if l.strip()]
    z, h, c = runs("desk.txt"), runs("hello.txt"), runs("hello_cjk.txt")
    if not (z and h and c):
        info.append(f"   desktop: windows measured: zembra {len(z)}, Qt hello {len(h)}, "
                    f"in Chinese {len(c)}")
    if z and h and c:
        a = median(r[0] for r in z)
        b = median(r[0] for r in h)
        row("desktop, exec to mapped window", f"{a:.1f} ms", f"Qt hello {b:.1f} ms", a / b,
            "<= 1.3x hello", 1.3)
        a = median(r[1] for r in z) / 1024
        b = median(r[1] for r in c) / 1024
        k = median(r[1] for r in h) / 1024
        row("desktop, resident after the settle time", f"{a:.1f} MiB",
            f"Qt hello in Chinese {b:.1f} MiB (plain {k:.1f})", a / b,
            "<= 1.15x hello in Chinese", 1.15)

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
