"""Checks the two Windows deliverables as objdump sees them: SMTP.dll exports exactly the
eight functions of smtp.h (the seven of the design and SMTP_GetLastError), undecorated; zembra.exe is a desktop (GUI subsystem) program
that loads SMTP.dll through its import table. With --shipped (the files of the package),
neither carries debug sections, and each names its debug file for a debugger.

Usage: deliverables_check.py [--shipped] OBJDUMP SMTP.dll zembra.exe"""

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


def sections(objdump, path):
    text = subprocess.run([objdump, "-h", path], check=True, capture_output=True,
                          text=True).stdout
    return re.findall(r"^\s*\d+\s+(\S+)", text, re.M)


def main():
    args = sys.argv[1:]
    shipped = args[:1] == ["--shipped"]
    if shipped:
        args = args[1:]
    if len(args) != 3:
        sys.exit(__doc__)
    objdump, dll, exe = args
    failures = []
    for path in (dll, exe) if shipped else ():
        names = sections(objdump, path)
        debug = [n for n in names if n.startswith(".debug")]
        if debug:
            failures.append("%s carries debug sections %s" % (path, debug))
        if ".gnu_debuglink" not in names:
            failures.append("%s names no debug file" % path)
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
