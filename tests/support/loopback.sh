# For scripts that start their own peers on loopback (sourced by bench/compare.sh and the
# package test). The caller sets `work` to its scratch folder; every process started here
# is kept in `pids` and ended by its id, and the folder removed, when the script exits.

pids=()
loopback_cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap loopback_cleanup EXIT

loopback_free_port() {
    /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits up to ten seconds for a command to succeed; the script ends when it does not.
loopback_wait_for() {
    for _ in $(seq 100); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "gave up waiting for: $*" >&2
    exit 1
}

loopback_accepts() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# nginx serving $work/nginx/www on a free loopback port, set in nginx_port: one process in
# the foreground, every path of its own in $work/nginx. With nginx_cert and nginx_key set
# (PEM files), the same folder is served over TLS too, on nginx_tls_port.
loopback_start_nginx() {
    local dir=$work/nginx
    local tls=
    nginx_port=$(loopback_free_port)
    if [ -n "${nginx_cert:-}" ]; then
        nginx_tls_port=$(loopback_free_port)
        tls="server { listen 127.0.0.1:$nginx_tls_port ssl; root $dir/www; ssl_certificate $nginx_cert; ssl_certificate_key $nginx_key; }"
    fi
    mkdir -p "$dir/www"
    cat >"$dir/nginx.conf" <<CONF
daemon off;
master_process off;
error_log $dir/error.log;
pid $dir/nginx.pid;
events { worker_connections 64; }
http {
    types { text/html html; }
    client_body_temp_path $dir/body;
    proxy_temp_path $dir/proxy;
    fastcgi_temp_path $dir/fastcgi;
    uwsgi_temp_path $dir/uwsgi;
    scgi_temp_path $dir/scgi;
    access_log off;
    server { listen 127.0.0.1:$nginx_port; root $dir/www; }
    $tls
}
CONF
    /usr/sbin/nginx -p "$dir" -c "$dir/nginx.conf" 2>/dev/null &
    pids+=($!)
    loopback_wait_for loopback_accepts "$nginx_port"
}
