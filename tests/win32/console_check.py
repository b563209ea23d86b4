"""zembra.exe --headless started from a console (a terminal, which Wine turns into the
program's console): its log reaches the console as characters, Chinese included, and the
program ends with the check's result (1: no address).

Usage: console_check.py WINE zembra.exe"""

import os
import pty
import re
import select
import subprocess
import sys
import tempfile
import time

# The first line of a check, in the program's own words.
CONNECTING = "正在连接到IP源: http://127.0.0.1:1/none ..."


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    wine, program = sys.argv[1:]
    with tempfile.TemporaryDirectory(prefix="zembra-console-") as folder:
        with open(os.path.join(folder, "settings.ini"), "w") as f:
            f.write("[SETTING]\nstrIPSource=http://127.0.0.1:1/none\n")
        master, slave = pty.openpty()
        child = subprocess.Popen(
            [wine, program, "--headless", "--once", "--dir", "Z:" + folder.replace("/", "\\")],
            stdin=slave, stdout=slave, stderr=slave, close_fds=True)
        os.close(slave)
        output = b""
        open_end = True
        deadline = time.monotonic() + 60
        # Read until the program has ended and its console has nothing more; the terminal
        # stays open until then, so its end cannot be what ends the program.
        while time.monotonic() < deadline:
            ended = child.poll() is not None
            ready = select.select([master], [], [], 0.2)[0] if open_end else []
            if ready:
                try:
                    data = os.read(master, 4096)
                except OSError:  # every writer has closed its end
                    data = b""
                if data:
                    output += data
                    continue
                open_end = False
            if ended and not ready:
                break
        os.close(master)
        try:
            code = child.wait(timeout=10)
        except subprocess.TimeoutExpired:
            child.kill()
            sys.exit("console_check: zembra.exe did not end")
    # Wine's console draws with cursor moves (a blank may come as one); only the
    # characters count.
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|\s", "", output.decode("utf-8", "replace"))
    failures = []
    # Wine's own status for a process that ends with a thread still running may be its
    # kill (-9); the Windows exit code itself is program_test's to check.
    if code not in (1, -9):
        failures.append("exit code %d, not 1 (no address)" % code)
    if re.sub(r"\s", "", CONNECTING) not in text:
        failures.append("the log did not reach the console: %r" % text)
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
