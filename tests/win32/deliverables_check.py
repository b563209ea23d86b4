"""Checks the two Windows deliverables as objdump sees them: SMTP.dll exports exactly the
eight functions of smtp.h (the seven of the design and SMTP_GetLastError), undecorated; zembra.exe is a desktop (GUI subsystem) program
that loads SMTP.dll through its import table.

Usage: deliverables_check.py OBJDUMP SMTP.dll zembra.exe"""

import re
import subprocess
import sys

EXPORTS = {"SMTP_Create", "SMTP_Connect", "SMTP_Login", "SMTP_SendTextMail",
           "SMTP_Disconnect", "SMTP_Destroy", "SMTP_Debug", "SMTP_GetLastError"}


def headers(objdump, path):
    return subprocess.run([objdump, "-p", path], check=True, capture_output=True,
                          text=True).stdout


def exports(text):
    table = text.split("[Ordinal/Name Pointer] Table", 1)
    if len(table) < 2:
        return []
    names = []
    for line in table[1].splitlines()[1:]:
        match = re.match(r"\s*\[\s*\d+\]\s+(\S+)$", line)
        if not match:
            break
        names.append(match.group(1))
    return names


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    objdump, dll, exe = sys.argv[1:]
    failures = []
    names = exports(headers(objdump, dll))
    if sorted(names) != sorted(EXPORTS):
        failures.append("SMTP.dll exports %s, not the eight of smtp.h" % sorted(names))
    program = headers(objdump, exe)
    if not re.search(r"^Subsystem\s+00000002", program, re.M):
        failures.append("zembra.exe is not a desktop (GUI subsystem) program")
    if not re.search(r"^\s*DLL Name: SMTP\.dll$", program, re.M):
        failures.append("zembra.exe does not import SMTP.dll")
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
