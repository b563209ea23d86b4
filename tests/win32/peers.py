"""Runs a Windows test program under Wine with real peers on the Linux side of loopback:
an HTTP server with the pages of the IP source tests, aiosmtpd (tests/support's
smtp_server.py, AUTH LOGIN) writing each mail it takes to a folder, a scripted SMTP server
that answers every step in two segments and keeps the bytes it heard (N.scripted in the
mail folder, N counting connections), and a TLS echo server
whose certificate (for localhost and 127.0.0.1) comes from a certificate authority made
for the run. The program learns them from the environment: ZEMBRA_HTTP_PORT,
ZEMBRA_SMTP_PORT, ZEMBRA_SMTP_USER, ZEMBRA_SMTP_PASSWORD, ZEMBRA_MAIL_DIR,
ZEMBRA_SCRIPTED_SMTP_PORT, ZEMBRA_TLS_PORT
and ZEMBRA_TLS_CA (the authority's certificate, DER; paths as Windows paths). Every peer
is stopped when the program ends; its exit code is this script's.

Usage: peers.py -- COMMAND..."""

import http.server
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SMTP_SERVER = os.path.join(HERE, "..", "support", "smtp_server.py")
USER = "zembra@example.com"
PASSWORD = "s3cret pass"
ADDRESS = "203.0.113.9"
PAGE = "<html><body>您的IP地址是：[" + ADDRESS + "]</body></html>"

PAGES = {
    "/utf8": ("text/html; charset=utf-8", PAGE.encode("utf-8")),
    "/gb2312": ("text/html; charset=gb2312", PAGE.encode("gb2312")),
    "/none": ("text/html", b"<html>no address here</html>"),
}


class Pages(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        page = PAGES.get(self.path)
        if page is None:
            self.send_error(404)
            return
        kind, body = page
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def make_certificates(folder):
    """A certificate authority and a server certificate it signed, EC keys (quick)."""
    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, cwd=folder,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(folder, "req.cnf"), "w") as f:
        f.write("[req]\ndistinguished_name = dn\nprompt = no\n[dn]\n"
                "[root]\nbasicConstraints = critical, CA:TRUE\n"
                "keyUsage = critical, keyCertSign, cRLSign\nsubjectKeyIdentifier = hash\n")
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("basicConstraints = CA:FALSE\nkeyUsage = critical, digitalSignature\n"
                "extendedKeyUsage = serverAuth\n"
                "subjectAltName = DNS:localhost, IP:127.0.0.1\n")
    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", "-config", "req.cnf", *key, "-keyout", "ca.key", "-out", "ca.pem",
            "-days", "3", "-subj", "/CN=Zembra Wine Test CA", "-extensions", "root")
    openssl("req", "-new", "-config", "req.cnf", *key, "-keyout", "server.key",
            "-out", "server.csr", "-subj", "/CN=localhost")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-set_serial", "1", "-days", "2", "-extfile", "server.ext", "-out", "server.pem")
    openssl("x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der")


def serve_tls(listener, context):
    """Each connection: a line in, "echo: " and the line back, then close_notify."""
    while True:
        try:
            raw, _ = listener.accept()
        except OSError:
            return
        threading.Thread(target=echo_once, args=(raw, context), daemon=True).start()


def echo_once(raw, context):
    raw.settimeout(20)
    try:
        with context.wrap_socket(raw, server_side=True) as conn:
            line = b""
            while not line.endswith(b"\n"):
                data = conn.recv(4096)
                if not data:
                    return
                line += data
            conn.sendall(b"echo: " + line)
            conn.unwrap()
    except (OSError, ssl.SSLError):
        pass
    finally:
        raw.close()


SCRIPT = {b"EHLO": b"250-scripted\r\n250 AUTH LOGIN\r\n", b"HELO": b"250 scripted\r\n",
          b"AUTH": b"334 VXNlcm5hbWU6\r\n", b"MAIL": b"250 sender ok\r\n",
          b"RCPT": b"250 recipient ok\r\n", b"DATA": b"354 go ahead\r\n",
          b"QUIT": b"221 bye\r\n"}


def serve_scripted(listener, folder):
    count = 0
    while True:
        try:
            conn, _ = listener.accept()
        except OSError:
            return
        count += 1
        threading.Thread(target=script_once, args=(conn, os.path.join(folder, "%d.scripted" % count)),
                         daemon=True).start()


def say(conn, reply):
    # Every reply in two segments: the client must put a reply together from its parts.
    conn.sendall(reply[:1])
    time.sleep(0.01)
    conn.sendall(reply[1:])


def script_once(conn, record):
    """A session as a server answers it; the login's two lines get 334 and 235."""
    heard = b""
    conn.settimeout(20)
    try:
        say(conn, b"220 scripted ready\r\n")
        pending = b""
        logins = 0
        in_data = False
        while True:
            data = conn.recv(4096)
            if not data:
                break
            heard += data
            pending += data
            while True:
                if in_data:
                    end = pending.find(b"\r\n.\r\n")
                    if end < 0:
                        break
                    pending = pending[end + 5:]
                    in_data = False
                    say(conn, b"250 queued\r\n")
                    continue
                end = pending.find(b"\r\n")
                if end < 0:
                    break
                line, pending = pending[:end], pending[end + 2:]
                if logins:
                    logins -= 1
                    say(conn, b"334 UGFzc3dvcmQ6\r\n" if logins else b"235 accepted\r\n")
                    continue
                verb = line[:4].upper()
                say(conn, SCRIPT.get(verb, b"500 unknown\r\n"))
                logins = 2 if verb == b"AUTH" else 0
                in_data = verb == b"DATA"
                if verb == b"QUIT":
                    return
    except OSError:
        pass
    finally:
        conn.close()
        with open(record, "wb") as f:
            f.write(heard)


def windows_path(path):
    # Wine's drive Z: is the Linux root.
    return "Z:" + path.replace("/", "\\")


def main():
    if "--" not in sys.argv:
        sys.exit(__doc__)
    command = sys.argv[sys.argv.index("--") + 1:]
    mail_dir = tempfile.mkdtemp(prefix="zembra-wine-mail-")
    cert_dir = tempfile.mkdtemp(prefix="zembra-wine-ca-")
    make_certificates(cert_dir)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(cert_dir, "server.pem"),
                            os.path.join(cert_dir, "server.key"))
    tls = socket.socket()
    tls.bind(("127.0.0.1", 0))
    tls.listen(8)
    threading.Thread(target=serve_tls, args=(tls, context), daemon=True).start()
    scripted = socket.socket()
    scripted.bind(("127.0.0.1", 0))
    scripted.listen(8)
    threading.Thread(target=serve_scripted, args=(scripted, mail_dir), daemon=True).start()
    web = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
    threading.Thread(target=web.serve_forever, daemon=True).start()
    smtp = subprocess.Popen(
        ["/usr/bin/python3", SMTP_SERVER, "--dir", mail_dir, "--user", USER,
         "--password", PASSWORD],
        stdout=subprocess.PIPE, text=True)
    try:
        line = smtp.stdout.readline().split()
        if len(line) != 2 or line[0] != "PORT":
            sys.exit("peers.py: the SMTP server did not start")
        env = dict(os.environ,
                   ZEMBRA_HTTP_PORT=str(web.server_address[1]),
                   ZEMBRA_SMTP_PORT=line[1],
                   ZEMBRA_SMTP_USER=USER,
                   ZEMBRA_SMTP_PASSWORD=PASSWORD,
                   ZEMBRA_MAIL_DIR=windows_path(mail_dir),
                   ZEMBRA_SCRIPTED_SMTP_PORT=str(scripted.getsockname()[1]),
                   ZEMBRA_TLS_PORT=str(tls.getsockname()[1]),
                   ZEMBRA_TLS_CA=windows_path(os.path.join(cert_dir, "ca.der")))
        code = subprocess.run(command, env=env, timeout=240).returncode
    finally:
        smtp.terminate()
        smtp.wait(timeout=10)
        web.shutdown()
        tls.close()
        scripted.close()
        shutil.rmtree(mail_dir, ignore_errors=True)
        shutil.rmtree(cert_dir, ignore_errors=True)
    sys.exit(code)


if __name__ == "__main__":
    main()
