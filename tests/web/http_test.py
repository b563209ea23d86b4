"""The web page over HTTP, from outside as a browser or an attacker would reach it: each of
its safety rules against the real program."""

import os
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_harness import Client, IpPage, Program, free_port, stored_password  # noqa: E402

STARTED = "网页已启动: "
PASSWORD = "Tiger-Lily 9"
MAIL_PASSWORD = "m41l-Secr3t-xyz"
PAGES = ["/", "/log", "/settings", "/tests", "/log/lines?after=0"]


def start(web, **kw):
    program = Program(web, **kw)
    program.wait_line(STARTED)
    return program


class WithoutPassword(unittest.TestCase):
    def setUp(self):
        self.port = free_port()
        self.program = start({"bEnable": "1", "strListen": "127.0.0.1:%d" % self.port,
                              "strHosts": "zembra.lan, nas.home"})
        self.addCleanup(self.program.stop)

    def test_every_page_opens_without_login(self):
        client = Client(self.port)
        for path in PAGES:
            status, headers, _ = client.get(path)
            self.assertEqual(status, 200, path)
        self.assertIn("HttpOnly", client.last_cookie_header)
        self.assertIn("SameSite=Strict", client.last_cookie_header)
        self.assertNotIn("Secure", client.last_cookie_header)

    def test_host_must_name_the_page(self):
        cases = [
            ("127.0.0.1:%d" % self.port, 200),
            ("localhost:%d" % self.port, 200),
            ("LOCALHOST", 200),
            ("zembra.lan:%d" % self.port, 200),
            ("NAS.home", 200),
            ("evil.example", 421),
            ("evil.example:%d" % self.port, 421),
            ("localhost.evil.example", 421),
            ("127.0.0.2", 421),
            ("", 421),
        ]
        for host, expected in cases:
            status, _, _ = Client(self.port, host=host).get("/")
            self.assertEqual(status, expected, host)

    def test_changing_requests_need_the_session_token(self):
        client = Client(self.port)
        client.get("/")
        other = Client(self.port)
        other.get("/")
        self.assertNotEqual(client.token, other.token)
        refused = [
            client.post("/stop", with_token=False),
            client.post("/stop", {"token": ""}),
            client.post("/stop", {"token": other.token}),
            client.post("/stop", {"token": client.token[:-1] + ("0" if client.token[-1] != "0" else "1")}),
            # A form from another site arrives without the session's cookie.
            Client(self.port).post("/stop", {"token": client.token}),
        ]
        for status, _, _ in refused:
            self.assertEqual(status, 403)
        _, _, page = client.get("/")
        self.assertIn("运行中", page)
        status, headers, _ = client.post("/stop")
        self.assertEqual(status, 303)
        _, _, page = client.get("/")
        self.assertIn("已停止", page)

    def test_a_get_changes_nothing(self):
        client = Client(self.port)
        client.get("/")
        for path in ["/stop", "/clear", "/test/ip", "/settings?SETTING.nMinute=5"]:
            client.get(path)
        _, _, page = client.get("/")
        self.assertIn("运行中", page)
        self.assertIn("nMinute=10", self.program.settings_text())

    def test_refused_value_shows_the_pages_text_and_writes_nothing(self):
        client = Client(self.port)
        client.get("/settings")
        before = self.program.settings_text()
        cases = [
            ({"SETTING.nMinute": "0"}, "请输入一个介于 1 和 1000000 之间的整数."),
            ({"SETTING.nMinute": "ten"}, "请输入一个整数."),
            ({"EMAIL.Port": "65536"}, "请输入一个介于 1 和 65535 之间的整数."),
            ({"SETTING.strFmt": "no star here"}, "格式字符串中至少应该包含一个"),
            ({"EMAIL.bSendEmail": "1"}, "email设置都是必填项"),
        ]
        for fields, text in cases:
            status, _, page = client.post("/settings", fields)
            self.assertEqual(status, 200)
            self.assertIn(text, page, fields)
            self.assertEqual(self.program.settings_text(), before)

    def test_request_limits(self):
        client = Client(self.port)
        client.get("/")
        many = dict(("X-Filler-%d" % i, "x") for i in range(60))
        status, _, _ = client.get("/", headers=many)
        self.assertEqual(status, 431)
        status, _, _ = client.post("/settings", {"SETTING.strExec": "x" * 70000})
        self.assertEqual(status, 413)
        # A head larger than the server takes is refused, and the server goes on.
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as s:
            s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: " + b"a" * 100000 +
                      b"\r\n\r\n")
            answer = s.recv(200)
        self.assertTrue(answer.startswith(b"HTTP/1.1 4"), answer)
        status, _, _ = client.get("/")
        self.assertEqual(status, 200)

    def test_request_text_never_reaches_the_log_unescaped(self):
        client = Client(self.port)
        client.get("/")
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as s:
            s.sendall(b"GET /\x1b[31mred HTTP/1.1\r\nHost: \x1b]0;owned\x07\r\n"
                      b"User-Agent: \x1b[2J\r\n\r\n")
            s.recv(1000)
        client.login("\x1b[2J")
        client.post("/stop")
        client.post("/settings", {"SETTING.strFmt": "\x1b[2J"})
        self.program.wait_line("配置保存失败")
        for line in self.program.lines:
            self.assertNotIn("\x1b", line)


class StateAndActions(unittest.TestCase):
    def test_state_after_a_report_then_stop_and_clear(self):
        page = IpPage("198.51.100.9")
        self.addCleanup(page.close)
        port = free_port()
        program = Program({"bEnable": "1", "strListen": "127.0.0.1:%d" % port},
                          source=page.url, extra="bExec=1")
        self.addCleanup(program.stop)
        program.wait_line(STARTED)
        program.wait_line("198.51.100.9")
        client = Client(port)
        for _ in range(50):
            _, _, state = client.get("/")
            if "<th>上次报告</th><td>尚无" not in state:
                break
            time.sleep(0.1)
        self.assertIn("<th>记录的IP地址</th><td>198.51.100.9</td>", state)
        self.assertIn("<th>最近检测到的IP地址</th><td>198.51.100.9</td>", state)
        self.assertNotIn("<th>上次报告</th><td>尚无", state)
        self.assertIn("<th>上次检测</th>", state)
        self.assertIn("运行中", state)
        self.assertEqual(client.post("/stop")[0], 303)
        self.assertEqual(client.post("/clear")[0], 303)
        program.wait_line("清除已经记录的IP 198.51.100.9")
        _, _, state = client.get("/")
        self.assertIn("已停止", state)
        self.assertIn("<th>记录的IP地址</th><td>0.0.0.0</td>", state)
        self.assertIn("<th>下次检测</th><td>-</td>", state)
        self.assertIn("LastIP=0.0.0.0", program.settings_text())
        self.assertEqual(client.post("/run")[0], 303)
        self.assertIn("运行中", client.get("/")[2])


class NonLoopback(unittest.TestCase):
    def test_no_page_on_another_address_without_a_password(self):
        port = free_port()
        page = IpPage()
        self.addCleanup(page.close)
        program = Program({"bEnable": "1", "strListen": "0.0.0.0:%d" % port},
                          source=page.url, extra="bAutoRun=1")
        self.addCleanup(program.stop)
        program.wait_line("网页未启动: 监听地址不是本机回环地址")
        # The watch goes on without its page.
        program.wait_line("203.0.113.7")
        self.assertIsNone(program.proc.poll())
        with self.assertRaises(OSError):
            socket.create_connection(("127.0.0.1", port), timeout=2).close()

    def test_a_page_that_cannot_start_is_logged_and_the_watch_goes_on(self):
        taken = socket.socket()
        taken.bind(("127.0.0.1", 0))
        taken.listen(1)
        self.addCleanup(taken.close)
        busy = "127.0.0.1:%d" % taken.getsockname()[1]
        cases = [
            ({"strListen": "localhost:80"}, "网页未启动, 监听地址无效 (应为 [地址:]端口): localhost:80"),
            ({"strListen": "70000"}, "网页未启动, 监听地址无效 (应为 [地址:]端口): 70000"),
            ({"strListen": busy}, "网页未启动, 无法监听 " + busy + ": cannot listen"),
            ({"strListen": "127.0.0.1:%d" % free_port(), "strCert": "/nonexistent/c.pem",
              "strKey": "/nonexistent/k.pem"},
             "cannot read the certificate /nonexistent/c.pem"),
        ]
        for web, line in cases:
            web["bEnable"] = "1"
            program = Program(web)
            try:
                program.wait_line(line)
                program.wait_line("无法连接到")  # the check still runs
                self.assertIsNone(program.proc.poll())
            finally:
                program.stop()

    def test_another_address_with_a_password_serves_with_login(self):
        port = free_port()
        program = start({"bEnable": "1", "strListen": "0.0.0.0:%d" % port,
                         "strPassword": stored_password(PASSWORD)})
        self.addCleanup(program.stop)
        status, headers, _ = Client(port).get("/")
        self.assertEqual(status, 303)
        self.assertEqual(headers["location"], "/login")


class WithPassword(unittest.TestCase):
    def setUp(self):
        self.port = free_port()
        self.program = start({"bEnable": "1", "strListen": "127.0.0.1:%d" % self.port,
                              "strPassword": stored_password(PASSWORD)})
        self.addCleanup(self.program.stop)

    def test_every_page_needs_the_login(self):
        client = Client(self.port)
        for path in PAGES:
            status, headers, page = client.get(path)
            self.assertEqual(status, 303, path)
            self.assertEqual(headers["location"], "/login")
        for path in ["/run", "/settings", "/test/ip", "/clear"]:
            status, _, _ = client.post(path, {"token": "x"})
            self.assertIn(status, (303, 403), path)
        status, _, page = client.get("/login")
        self.assertEqual(status, 200)
        self.assertIn('type="password"', page)
        self.assertNotIn("/settings", page)

    def test_login_gives_a_new_session_and_logout_ends_it(self):
        client = Client(self.port)
        client.get("/login")
        before = client.cookie
        status, headers, _ = client.post("/login", {"password": PASSWORD})
        self.assertEqual(status, 303)
        self.assertNotEqual(client.cookie, before)
        for path in PAGES:
            status, _, _ = client.get(path)
            self.assertEqual(status, 200, path)
        stale_cookie, stale_token = client.cookie, client.token
        self.assertEqual(client.post("/logout")[0], 303)
        client.cookie, client.token = stale_cookie, stale_token
        status, _, _ = client.post("/stop")
        self.assertNotEqual(status, 200)
        self.assertEqual(client.get("/")[0], 303)
        # The stale session's token stopped nothing.
        fresh = Client(self.port)
        fresh.login(PASSWORD)
        self.assertIn("运行中", fresh.get("/")[2])

    def test_five_failed_logins_a_minute(self):
        client = Client(self.port)
        client.get("/login")
        for attempt in range(5):
            status, _, page = client.post("/login", {"password": "wrong %d" % attempt})
            self.assertEqual(status, 401)
            self.assertIn("密码错误.", page)
        status, _, page = client.post("/login", {"password": PASSWORD})
        self.assertEqual(status, 429)
        self.assertIn("登录失败次数过多", page)
        self.assertEqual(client.get("/")[0], 303)
        self.program.wait_line("网页登录失败次数过多, 一分钟内不再接受来自 127.0.0.1")
        self.assertEqual(sum("网页登录失败, 来自 127.0.0.1" in l for l in self.program.lines), 5)

    def test_no_password_in_any_answer(self):
        client = Client(self.port)
        client.login(PASSWORD)
        client.get("/settings")
        status, _, _ = client.post("/settings", {
            "EMAIL.strPwd": MAIL_PASSWORD, "EMAIL.strSmtp": "127.0.0.1",
            "EMAIL.strUserName": "me@example.com", "EMAIL.strRecvName": "you@example.com"})
        self.assertEqual(status, 303)
        stored = self.program.settings_text()
        self.assertNotIn(MAIL_PASSWORD, stored)
        self.assertIn("strPwd=", stored)
        hash_form = [l for l in stored.splitlines() if l.startswith("strPassword=")][0][12:]
        answers = []
        for path in PAGES + ["/login", "/style.css", "/live.js", "/settings?saved=1"]:
            answers.append(client.get(path)[2])
        answers.append(client.post("/settings", {"SETTING.nMinute": "0"})[2])
        answers.append(client.post("/settings", {"EMAIL.strPwd": "other-one-2", "SETTING.nMinute": "0"})[2])
        for text in answers:
            self.assertNotIn(MAIL_PASSWORD, text)
            self.assertNotIn("other-one-2", text)
            self.assertNotIn(PASSWORD, text)
            self.assertNotIn(hash_form[-20:], text)
        self.assertIn("(已设置, 留空则不变)", client.get("/settings")[2])
        # Saving with the password left empty keeps it.
        client.post("/settings", {"SETTING.nMinute": "7", "EMAIL.strPwd": ""})
        after = self.program.settings_text()
        self.assertIn("nMinute=7", after)
        self.assertEqual([l for l in after.splitlines() if l.startswith("strPwd=")],
                         [l for l in stored.splitlines() if l.startswith("strPwd=")])


class OverTls(unittest.TestCase):
    def test_https_with_the_users_certificate(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        cert = os.path.join(folder.name, "cert.pem")
        key = os.path.join(folder.name, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        port = free_port()
        program = start({"bEnable": "1", "strListen": "127.0.0.1:%d" % port,
                         "strCert": cert, "strKey": key})
        self.addCleanup(program.stop)
        self.assertIn("https://127.0.0.1:%d/" % port, program.wait_line(STARTED))
        context = ssl.create_default_context(cafile=cert)
        client = Client(port, tls_context=context)
        status, _, page = client.get("/")
        self.assertEqual(status, 200)
        self.assertIn("Secure", client.last_cookie_header)
        with self.assertRaises(Exception):
            Client(port).get("/")  # plain HTTP on the TLS port


if __name__ == "__main__":
    unittest.main()
