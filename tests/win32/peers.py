"""Runs a Windows test program under Wine with real peers on the Linux side of loopback:
an HTTP server with the pages of the IP source tests and aiosmtpd (tests/support's
smtp_server.py, AUTH LOGIN) writing each mail it takes to a folder. The program learns
them from the environment: ZEMBRA_HTTP_PORT, ZEMBRA_SMTP_PORT, ZEMBRA_SMTP_USER,
ZEMBRA_SMTP_PASSWORD and ZEMBRA_MAIL_DIR (a Windows path). Every peer is stopped when
the program ends; its exit code is this script's.

Usage: peers.py -- COMMAND..."""

import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading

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


def windows_path(path):
    # Wine's drive Z: is the Linux root.
    return "Z:" + path.replace("/", "\\")


def main():
    if "--" not in sys.argv:
        sys.exit(__doc__)
    command = sys.argv[sys.argv.index("--") + 1:]
    mail_dir = tempfile.mkdtemp(prefix="zembra-wine-mail-")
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
                   ZEMBRA_MAIL_DIR=windows_path(mail_dir))
        code = subprocess.run(command, env=env, timeout=240).returncode
    finally:
        smtp.terminate()
        smtp.wait(timeout=10)
        web.shutdown()
        shutil.rmtree(mail_dir, ignore_errors=True)
    sys.exit(code)


if __name__ == "__main__":
    main()
