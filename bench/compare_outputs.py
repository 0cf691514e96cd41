#!/usr/bin/env python3
"""Compares two FOLIAN.EXE builds over a table of options and inputs.

Usage: compare_outputs.py NEW_EXE OLD_EXE [EXTRA_OPTION ...]

Each row of the option table is run with both programs, one after the
other in one scratch directory, on the same inputs (a C source, a text
with tabs, escapes, form feeds and long lines, UTF-8 with LF line ends, a
script known only by its first line), with a pinned environment (TZ,
LC_ALL, PAPERSIZE; FOLIAN cleared) and standard input closed. The PCL
written, the console text and the exit status must be the same.
EXTRA_OPTION words are given to NEW_EXE only, before the row's options,
and the inputs are then those no language is found for (for instance /Y:
highlighting that finds no language must change nothing but the run
summary's line, which is left out of the comparison). Prints the rows that
differ and a count; exits 1 when any differs.
"""

import os
import shutil
import subprocess
import sys
import tempfile

# Options one by one, with their values, then combinations.
OPTIONS = [
    [], ["/A"], ["/B"], ["/BS"], ["/BN"], ["/C1"], ["/C3"], ["/C5"], ["/D"], ["/DS"],
    ["/DM"], ["/DM", "/DS"], ["/DM", "/FP"], ["/E4"], ["/E1"], ["/S4"], ["/S3"], ["/F"],
    ["/F0"], ["/F1"], ["/F2"], ["/F3"], ["/FC"], ["/FP"], ["/GA4"], ["/GLEGAL"],
    ["/GLETTER"], ["/H$FN$MC$PN~second line"], ["/H"], ["/IL4"], ["/IR3"], ["/IT3"],
    ["/IB2"], ["/I5"], ["/K"], ["/L40"], ["/N"], ["/N5"], ["/N0"], ["/P2"], ["/P4"],
    ["/RP2-3"], ["/RP2-"], ["/RL5-40"], ["/RL30-"], ["/RC3-30"], ["/RC10-"], ["/T"],
    ["/TPage $PN of $FN"], ["/U46"], ["/U27"], ["/W"], ["/W0"], ["/W4"], ["/W40"], ["/X2"],
    ["/Z"], ["/ZF"], ["/J"], ["/O"], ["/MMACRO.PCL"],
    ["/C3", "/N", "/W4", "/FP"], ["/A", "/C1", "/N5", "/E2"], ["/DS", "/C3", "/K"],
    ["/BS", "/DS", "/C2"], ["/DM", "/C2", "/DS", "/N"], ["/F3", "/N", "/E4"],
    ["/RP3-4", "/FP", "/C3"], ["/GA4", "/A", "/W8", "/IL2"], ["/X2", "/D", "/FP"],
    ["/RC5-20", "/N", "/W"], ["/L20", "/IT3"], ["/H@HEADER.TXT", "/C2"],
]

C_SOURCE = (b"#include <stdio.h>\r\n/* A comment that runs on and on, long enough to wrap "
            b"in a narrow column of the listing, TODO */\r\nint main(void)\r\n{\r\n"
            b"\tint count = 0;\t/* tab before a comment */\r\n\tif (count > 1) {\r\n"
            b"\t\treturn printf(\"%d\\n\", count);\r\n\t}\r\n\treturn 0;\r\n}\r\n") * 40

TEXT = (b"plain text\twith tabs\x1b and an escape\r\n" + b"x" * 300 + b"\r\n"
        b"a line\x0cafter a form feed\r\n\r\n\r\n\r\nafter blanks\bbackspace\r\n") * 30

UTF8 = ("# caf\u00e9 na\u00efve \u2500\u2500 box \u4e2d\n"
        "for i in range(3):\n\tprint(i)  # \u00fcber\n").encode() * 50

SCRIPT = b"#!/usr/bin/env python3\nimport sys\n# comment\nprint(sys.argv)\n" * 30

INPUTS = [("MAIN.C", C_SOURCE), ("NOTES.TXT", TEXT), ("UTF8.PY", UTF8), ("RUNME", SCRIPT)]
# Inputs of no language, by name or first line.
PLAIN_INPUTS = [("NOTES.TXT", TEXT), ("DATA.XYZ", C_SOURCE), ("README", UTF8)]


def prepare(directory, inputs):
    for name, data in inputs:
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)
    with open(os.path.join(directory, "MACRO.PCL"), "wb") as f:
        f.write(b"\x1b*p0x0Y\x1b*c10a10b0P")
    with open(os.path.join(directory, "HEADER.TXT"), "wb") as f:
        f.write(b"$FN$MC$PN\r\nsecond header line\r\n")
    for name in os.listdir(directory):
        os.utime(os.path.join(directory, name), (1700000000, 1700000000))


def run(exe, directory, words):
    env = {"TZ": "UTC", "LC_ALL": "C", "PAPERSIZE": "letter", "PATH": os.environ["PATH"],
           "HOME": directory, "TMPDIR": directory}
    out = os.path.join(directory, "OUT.PCL")
    if os.path.exists(out):
        os.remove(out)
    has_output = any(w.upper().startswith("/O") for w in words)
    argv = [exe] + words + ([] if has_output else ["/OOUT.PCL"])
    proc = subprocess.run(argv, cwd=directory, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    pcl = b""
    if os.path.exists(out):
        with open(out, "rb") as f:
            pcl = f.read()
    return proc.returncode, proc.stdout, pcl


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: compare_outputs.py NEW_EXE OLD_EXE [EXTRA_OPTION ...]")
    new_exe, old_exe = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    extra = sys.argv[3:]
    inputs = PLAIN_INPUTS if extra else INPUTS
    top = tempfile.mkdtemp(prefix="folian-compare-")
    prepare(top, inputs)
    rows = 0
    differ = 0
    try:
        for options in OPTIONS:
            # The range options take one file; every other row takes each file alone
            # and all of them together.
            ranged = any(o.upper().startswith(("/RP", "/RL")) for o in options)
            file_sets = [[name] for name, _ in inputs]
            if not ranged:
                file_sets.append([name for name, _ in inputs])
            for files in file_sets:
                rows += 1
                new = run(new_exe, top, extra + options + files)
                old = run(old_exe, top, options + files)
                new_console = new[1]
                if extra:
                    new_console = b"".join(line for line in new_console.splitlines(True)
                                           if b"Syntax Highlighting" not in line)
                if (new[0], new_console, new[2]) != (old[0], old[1], old[2]):
                    differ += 1
                    what = [k for k, a, b in (("status", new[0], old[0]),
                                              ("console", new_console, old[1]),
                                              ("PCL", new[2], old[2])) if a != b]
                    print("differs (%s): %s" % (", ".join(what), " ".join(options + files)))
    finally:
        shutil.rmtree(top)
    print("%d runs compared, %d differ" % (rows, differ))
    sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
