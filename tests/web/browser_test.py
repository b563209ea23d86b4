"""The web page in a real browser: headless Chromium driven by Selenium logs in, changes
the interval and the IP source, saves, runs the IP source test against a local page and sees
its log lines arrive without a reload. Every screen is saved as a screenshot on the way."""

import os
import sys
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_harness import IpPage, Program, free_port, stored_password  # noqa: E402

PASSWORD = "browser-Pass 1"
SHOTS = os.environ.get("ZEMBRA_SCREENSHOT_DIR") or tempfile.mkdtemp(prefix="zembra-shots-")


def make_browser(profile):
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for arg in ["--headless", "--disable-gpu", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--no-first-run",
                "--user-data-dir=" + profile, "--window-size=412,915", "--lang=zh-CN"]:
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


class InTheBrowser(unittest.TestCase):
    def setUp(self):
        os.makedirs(SHOTS, exist_ok=True)
        self.page = IpPage("198.51.100.23")
        self.addCleanup(self.page.close)
        self.port = free_port()
        # The saved source is one that answers nothing; the test changes it to the local page.
        self.program = Program({"bEnable": "1", "strListen": "127.0.0.1:%d" % self.port,
                                "strPassword": stored_password(PASSWORD)},
                               source="http://127.0.0.1:1/none")
        self.addCleanup(self.program.stop)
        self.program.wait_line("网页已启动: ")
        self.profile = tempfile.TemporaryDirectory(prefix="zembra-chromium-")
        self.addCleanup(self.profile.cleanup)
        self.browser = make_browser(self.profile.name)
        self.addCleanup(self.browser.quit)
        self.base = "http://127.0.0.1:%d" % self.port

    def shot(self, name):
        # The whole page, not only the phone's first screen.
        height = self.browser.execute_script(
            "return Math.max(document.documentElement.scrollHeight, document.body.scrollHeight)")
        self.browser.set_window_size(412, max(915, min(int(height) + 160, 5000)))
        self.browser.save_screenshot(os.path.join(SHOTS, name + ".png"))
        self.browser.set_window_size(412, 915)

    def wait_for(self, condition, timeout=15):
        return WebDriverWait(self.browser, timeout).until(lambda d: condition())

    def test_login_settings_and_ip_test(self):
        b = self.browser
        b.get(self.base + "/settings")
        self.assertTrue(b.current_url.endswith("/login"))
        b.find_element(By.ID, "password").send_keys("not it")
        b.find_element(By.ID, "login").click()
        # The click does not wait for the answer's page: wait for its result line.
        self.wait_for(lambda: b.find_elements(By.ID, "result"))
        self.assertIn("密码错误.", b.find_element(By.ID, "result").text)
        self.shot("login-refused")
        b.find_element(By.ID, "password").send_keys(PASSWORD)
        b.find_element(By.ID, "login").click()
        self.wait_for(lambda: b.current_url == self.base + "/")
        cookie = b.get_cookie("zembra_session")
        self.assertTrue(cookie["httpOnly"])
        self.assertEqual(cookie["sameSite"], "Strict")
        self.assertIn("运行中", b.page_source)
        self.shot("state")

        b.get(self.base + "/settings")
        self.shot("settings")
        password = b.find_element(By.ID, "f-EMAIL.strPwd")
        self.assertEqual(password.get_attribute("type"), "password")
        self.assertEqual(password.get_attribute("value"), "")
        minute = b.find_element(By.ID, "f-SETTING.nMinute")
        minute.clear()
        minute.send_keys("0")
        b.find_element(By.ID, "save").click()
        # The browser's own check of the range stops the form before it is sent.
        self.assertTrue(b.current_url.endswith("/settings"))
        self.assertFalse(b.execute_script(
            "return document.getElementById('f-SETTING.nMinute').checkValidity()"))
        minute.clear()
        minute.send_keys("3")
        source = b.find_element(By.ID, "f-SETTING.strIPSource")
        source.clear()
        source.send_keys(self.page.url)
        b.find_element(By.ID, "save").click()
        self.wait_for(lambda: "saved=1" in b.current_url)
        self.assertIn("保存成功.", b.find_element(By.ID, "result").text)
        self.shot("settings-saved")
        saved = self.program.settings_text()
        self.assertIn("nMinute=3", saved)
        self.assertIn("strIPSource=" + self.page.url, saved)
        self.program.wait_line("配置保存成功.")

        b.get(self.base + "/tests")
        self.shot("tests")
        log = b.find_element(By.ID, "log")
        lines_before = len(log.find_elements(By.TAG_NAME, "span"))
        b.find_element(By.ID, "test-ip").click()
        self.wait_for(lambda: b.current_url.endswith("/tests"))
        # The test's result comes after the page was made: the script brings it in.
        self.wait_for(lambda: "198.51.100.23" in b.find_element(By.ID, "log").text, 20)
        self.assertGreater(len(b.find_element(By.ID, "log").find_elements(By.TAG_NAME, "span")),
                           lines_before)
        self.assertGreater(self.page.hits, 0)
        self.shot("tests-log")

        b.get(self.base + "/log")
        self.wait_for(lambda: "198.51.100.23" in b.find_element(By.ID, "log").text)
        self.shot("log")

        b.get(self.base + "/")
        b.find_element(By.XPATH, "//form[@action='/stop']/button").click()
        self.wait_for(lambda: "已停止" in b.page_source)
        self.shot("state-stopped")
        b.find_element(By.XPATH, "//form[@action='/logout']/button").click()
        self.wait_for(lambda: b.current_url.endswith("/login"))
        b.get(self.base + "/settings")
        self.assertTrue(b.current_url.endswith("/login"))
        self.shot("login")

    def test_forms_work_without_scripts(self):
        b = self.browser
        b.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": True})
        b.get(self.base + "/login")
        b.find_element(By.ID, "password").send_keys(PASSWORD)
        b.find_element(By.ID, "login").click()
        self.wait_for(lambda: b.current_url == self.base + "/")
        b.get(self.base + "/settings")
        b.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": True})
        subject = b.find_element(By.ID, "f-EMAIL.strSubject")
        subject.clear()
        subject.send_keys("新地址 @NEWIP")
        b.find_element(By.ID, "save").click()
        self.wait_for(lambda: "saved=1" in b.current_url)
        self.assertIn("strSubject=新地址 @NEWIP", self.program.settings_text())


if __name__ == "__main__":
    unittest.main()
