"""The program with its web page, started for a test: a fresh folder with a settings.ini
that names only local sources, the headless program on it, and its log lines as they come."""

import hashlib
import http.client
import http.server
import os
import queue
import secrets
import signal
import socket
import ssl
import subprocess
import tempfile
import threading
import time
import urllib.parse

BIN_DIR = os.environ.get("ZEMBRA_BIN_DIR", "")
PROGRAM = os.path.join(BIN_DIR, "zembra")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def stored_password(password, iterations=1000):
    """The stored form the program keeps a web password in."""
    salt = secrets.token_bytes(16)
    digest = hashlib.pbkdf2_hmac("sha256", password.encode(), salt, iterations)
    return "pbkdf2-sha256$%d$%s$%s" % (iterations, salt.hex(), digest.hex())


class IpPage:
    """A local IP source: every GET answers the page with the address in it."""

    def __init__(self, address="203.0.113.7"):
        page = ("您的IP地址是：[%s]" % address).encode("utf-8")
        self.hits = 0
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                outer.hits += 1
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(page)))
                self.end_headers()
                self.wfile.write(page)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.url = "http://127.0.0.1:%d/ip" % self.port
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Program:
    """zembra --headless on a folder of its own, with [WEB] from web (a dict)."""

    def __init__(self, web, source="http://127.0.0.1:1/ip", extra="", args=()):
        self.dir = tempfile.TemporaryDirectory(prefix="zembra-web-")
        self.folder = self.dir.name
        lines = ["[SETTING]", "strIPSource=" + source, "nMinute=10", "strExec=true",
                 "bAutoRun=0", extra, "[WEB]"]
        lines += ["%s=%s" % (k, v) for k, v in web.items()]
        with open(os.path.join(self.folder, "settings.ini"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        self.lines = []
        self.queue = queue.Queue()
        self.proc = subprocess.Popen(
            [PROGRAM, "--headless", "--dir", self.folder] + list(args),
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.proc.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            self.lines.append(line)
            self.queue.put(line)

    def wait_line(self, text, timeout=10.0):
        """The first line (from the start) holding text; fails after timeout."""
        end = time.monotonic() + timeout
        seen = 0
        while time.monotonic() < end:
            while seen < len(self.lines):
                if text in self.lines[seen]:
                    return self.lines[seen]
                seen += 1
            try:
                self.queue.get(timeout=0.1)
            except queue.Empty:
                pass
        raise AssertionError("no line with %r in:\n%s" % (text, "\n".join(self.lines)))

    def settings_text(self):
        with open(os.path.join(self.folder, "settings.ini"), encoding="utf-8") as f:
            return f.read()

    def stop(self):
        """Ends the program as systemd does; it must end cleanly (under the sanitizers: with
        nothing leaked)."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.reader.join(timeout=5)
        self.proc.stdout.close()
        self.dir.cleanup()
        if self.proc.returncode != 0:
            raise AssertionError("the program ended with %d:\n%s"
                                 % (self.proc.returncode, "\n".join(self.lines[-30:])))


class Client:
    """A browser's part over HTTP: the cookie kept, the token taken from the last page."""

    def __init__(self, port, host=None, tls_context=None):
        self.port = port
        self.host = "127.0.0.1:%d" % port if host is None else host
        self.tls = tls_context
        self.cookie = None
        self.token = None

    def request(self, method, path, fields=None, headers=None, body=None):
        if self.tls is not None:
            conn = http.client.HTTPSConnection("127.0.0.1", self.port, timeout=20,
                                               context=self.tls)
        else:
            conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=20)
        sent = {"Host": self.host}
        if self.cookie:
            sent["Cookie"] = "zembra_session=" + self.cookie
        if fields is not None:
            body = urllib.parse.urlencode(fields)
            sent["Content-Type"] = "application/x-www-form-urlencoded"
        sent.update(headers or {})
        conn.request(method, path, body=body, headers=sent)
        response = conn.getresponse()
        text = response.read().decode("utf-8", "replace")
        conn.close()
        for name, value in response.getheaders():
            if name.lower() == "set-cookie" and value.startswith("zembra_session="):
                self.cookie = value.split(";")[0].split("=", 1)[1]
                self.last_cookie_header = value
        marker = 'name="token" value="'
        if marker in text:
            start = text.index(marker) + len(marker)
            self.token = text[start:text.index('"', start)]
        return response.status, dict((k.lower(), v) for k, v in response.getheaders()), text

    def get(self, path, **kw):
        return self.request("GET", path, **kw)

    def post(self, path, fields=None, with_token=True, **kw):
        fields = dict(fields or {})
        if with_token and self.token:
            fields.setdefault("token", self.token)
        return self.request("POST", path, fields=fields, **kw)

    def login(self, password):
        self.get("/login")
        return self.post("/login", {"password": password})
