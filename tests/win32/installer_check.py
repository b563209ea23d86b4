"""The Windows installer under Wine, as a scripted roll-out uses it: a silent install for
the current user with the start at log-on, the files, the Start menu entry and the registry
values in place, the program started from its installed place for one check against a page
on loopback, an uninstall held up by the running program, a silent uninstall that keeps
settings.ini and one that removes it; then a
silent install for all users (Wine's user is an administrator) and its uninstall.

Usage: installer_check.py WINE SETUP_EXE   (in the suite's Wine prefix, WINEPREFIX)"""

import http.server
import os
import subprocess
import sys
import threading
import time

ADDRESS = "203.0.113.7"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Zembra"

failures = []
started = time.monotonic()


def check(ok, what, detail=""):
    print("%5.1f s " % (time.monotonic() - started) + ("ok   " if ok else "FAIL ") + what + (": " + str(detail) if detail else ""))
    sys.stdout.flush()
    if not ok:
        failures.append(what)


class Wine:
    def __init__(self, wine):
        self.wine = wine

    def run(self, *args, timeout=120):
        return subprocess.run([self.wine, *args], capture_output=True, timeout=timeout)

    def variable(self, name):
        out = self.run("cmd", "/c", "echo %" + name + "%").stdout
        return out.decode("utf-8", "replace").strip()

    def unix(self, path):
        out = subprocess.run(["winepath", "-u", path], capture_output=True, check=True).stdout
        return out.decode().strip()

    def reg_value(self, key, name):
        """The data of a REG_SZ or REG_DWORD value, None when there is none."""
        done = self.run("reg", "query", key, "/v", name)
        if done.returncode != 0:
            return None
        for line in done.stdout.decode("utf-8", "replace").splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) == 3 and parts[0].lower() == name.lower():
                return parts[2]
        return None

    def reg_key(self, key):
        return self.run("reg", "query", key).returncode == 0


def serve_address():
    class Page(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = ADDRESS.encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def wait_for(condition, seconds=60):
    until = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > until:
            return False
        time.sleep(0.2)
    return True


def listing(folder):
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else None


def per_user(wine, setup, port):
    local = wine.variable("LOCALAPPDATA")
    appdata = wine.variable("APPDATA")
    folder_w = local + r"\Programs\Zembra"
    folder = wine.unix(folder_w)
    menu = wine.unix(appdata + r"\Microsoft\Windows\Start Menu\Programs\Zembra.lnk")
    uninstall_key = "HKCU\\" + UNINSTALL
    command = '"' + folder_w + r'\zembra.exe" hide'

    done = wine.run(setup, "/S", "/CURRENTUSER", "/AUTOSTART")
    check(done.returncode == 0, "the silent install for the current user succeeds",
          done.returncode)
    check(listing(folder) == ["SMTP.dll", "uninstall.exe", "zembra.exe"],
          "the program, its library and the uninstaller are in LOCALAPPDATA\\Programs\\Zembra",
          listing(folder))
    check(os.path.isfile(menu), "the Start menu entry is there", menu)
    check(wine.reg_value(RUN_KEY, "zembra") == command,
          "the Run key value zembra starts this copy hidden", wine.reg_value(RUN_KEY, "zembra"))
    check(wine.reg_value(uninstall_key, "DisplayName") == "Zembra",
          "the uninstaller is listed for the current user")
    check(wine.reg_value(uninstall_key, "UninstallString") == '"' + folder_w + r'\uninstall.exe"',
          "the listed uninstaller is the installed one",
          wine.reg_value(uninstall_key, "UninstallString"))
    check(wine.reg_value(uninstall_key, "QuietUninstallString")
          == '"' + folder_w + r'\uninstall.exe" /S', "the listing names the silent uninstall")
    check(not wine.reg_key("HKLM\\" + UNINSTALL), "nothing is listed for all users")

    # One check from the installed place: its folder is the user's, so settings.ini,
    # IP.TXT and the address stored go beside the program.
    with open(os.path.join(folder, "settings.ini"), "w", newline="") as f:
        f.write("[SETTING]\r\nstrIPSource=http://127.0.0.1:%d/ip.txt\r\nstrFmt=*\r\n"
                "bExec=1\r\nstrExec=\r\n[EMAIL]\r\nbSendEmail=0\r\n" % port)
    run = wine.run(folder_w + r"\zembra.exe", "--headless", "--once", timeout=60)
    check(run.returncode == 0, "the installed program checks the address", run.returncode)
    with open(os.path.join(folder, "settings.ini"), encoding="utf-8", errors="replace") as f:
        check("LastIP=" + ADDRESS in f.read(), "the address is stored in its settings.ini")
    check(os.path.isfile(os.path.join(folder, "IP.TXT")), "IP.TXT is written beside it")

    # While the program runs, the uninstall stops before it touches anything (run in
    # place, _?=, so that its exit code is the uninstall's own).
    program = subprocess.Popen([wine.wine, folder_w + r"\zembra.exe", "--headless"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        check(wait_for(lambda: os.path.exists(os.path.join(folder, "zembra.lock"))),
              "the installed program runs")
        before = listing(folder)
        held = wine.run(folder_w + r"\uninstall.exe", "/S", "_?=" + folder_w)
        check(held.returncode == 5 and listing(folder) == before
              and wine.reg_value(RUN_KEY, "zembra") == command
              and wine.reg_key(uninstall_key),
              "a running program stops the uninstall, which leaves everything as it was",
              held.returncode)
    finally:
        program.kill()
        program.wait()

    # A silent uninstall keeps settings.ini and nothing else.
    wine.run(folder_w + r"\uninstall.exe", "/S")
    check(wait_for(lambda: listing(folder) == ["settings.ini"]),
          "the uninstall leaves only settings.ini", listing(folder))
    check(not os.path.exists(menu), "the Start menu entry is gone")
    check(wine.reg_value(RUN_KEY, "zembra") is None, "the Run key value is gone")
    check(not wine.reg_key(uninstall_key), "the listing is gone")

    # Again, now with the settings ticked for removal: nothing is left.
    done = wine.run(setup, "/S", "/CURRENTUSER")
    check(done.returncode == 0 and wine.reg_value(RUN_KEY, "zembra") is None,
          "a second install without /AUTOSTART writes no Run key value")
    check(listing(folder) == ["SMTP.dll", "settings.ini", "uninstall.exe", "zembra.exe"],
          "a second install keeps the settings", listing(folder))
    wine.run(folder_w + r"\uninstall.exe", "/S", "/REMOVESETTINGS")
    check(wait_for(lambda: not os.path.exists(folder)),
          "the uninstall with /REMOVESETTINGS removes the folder", listing(folder))


def all_users(wine, setup):
    folder_w = wine.variable("ProgramW6432") + r"\Zembra"
    folder = wine.unix(folder_w)
    menu = wine.unix(wine.variable("ProgramData")
                     + r"\Microsoft\Windows\Start Menu\Programs\Zembra.lnk")
    uninstall_key = "HKLM\\" + UNINSTALL

    done = wine.run(setup, "/S")
    check(done.returncode == 0, "the silent install as administrator succeeds", done.returncode)
    check(listing(folder) == ["SMTP.dll", "uninstall.exe", "zembra.exe"],
          "an administrator's install goes to Program Files", listing(folder))
    check(os.path.isfile(menu), "the Start menu entry is there for all users", menu)
    check(wine.reg_value(uninstall_key, "InstallLocation") == folder_w,
          "the uninstaller is listed for the machine")
    check(not wine.reg_key("HKCU\\" + UNINSTALL), "nothing is listed for the user alone")
    check(wine.reg_value(RUN_KEY, "zembra") is None, "no start at log-on unless asked for")
    wine.run(folder_w + r"\uninstall.exe", "/S")
    check(wait_for(lambda: not os.path.exists(folder)), "the uninstall removes the folder",
          listing(folder))
    check(not os.path.exists(menu), "the Start menu entry is gone")
    check(not wine.reg_key(uninstall_key), "the listing is gone")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    if not os.environ.get("WINEPREFIX"):
        sys.exit("installer_check: run it in the suite's Wine prefix (run_under_wine.sh)")
    wine = Wine(sys.argv[1])
    setup = os.path.abspath(sys.argv[2])
    server = serve_address()
    try:
        per_user(wine, setup, server.server_address[1])
        all_users(wine, setup)
    finally:
        server.shutdown()
    print("%d failure(s)" % len(failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
