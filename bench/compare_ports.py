#!/usr/bin/env python3
"""Runs a wide table of FOLIAN runs (every option, both papers, every port
form: files, lp queues raw and PDF through a stand-in lp, a network printer
on 127.0.0.1, PDF files, standard output, dry runs, standard input) with two
builds and compares what each leaves: console text, standard error, exit
status, the bytes of every PCL output and the files left behind. PDFs are
compared by `pdftotext -bbox` (without the document information) and by
their pixels (pdftoppm), not by their bytes. Prints the differences and a
count; a change meant to leave every printed byte alone shows none (the
arguments the stand-in lp got are shown too, and may differ).

Usage: compare_ports.py OLD_FOLIAN_EXE NEW_FOLIAN_EXE [regex of case names]
"""

import hashlib
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

FIXED_TIME = 1767225600 + 3 * 3600 + 17 * 60  # 2026-01-01 03:17 UTC


def make_fixtures(d):
    lines = []
    for i in range(1, 400):
        lines.append("line %d\tof the first file, with\ttabs and a long tail %s" % (i, "x" * (i % 150)))
    files = {
        "A.TXT": "\r\n".join(lines) + "\r\n",
        "B.TXT": "short second file\r\n\x0cafter a form feed\r\n",
        "UTF8.TXT": "caf\u00e9 au lait \u2014 \u00f8 na\u00efve\n".encode("utf-8").decode("latin-1") * 30,
        "EMPTY.TXT": "",
        "HDR.TXT": "$FN header line one\r\nsecond header $PN\r\n",
        "OVL.PCL": "\x1b*p0x0Y\x1b*c10a10b0P",
        "unix.txt": "unix line ends\nsecond\n" * 50,
    }
    for name, text in files.items():
        with open(os.path.join(d, name), "wb") as f:
            f.write(text.encode("latin-1"))
        os.utime(os.path.join(d, name), (FIXED_TIME, FIXED_TIME))
    os.makedirs(os.path.join(d, "bin"))
    os.makedirs(os.path.join(d, "tmp"))
    # lp: keeps its arguments and its job (a file named last, else standard input).
    lp = os.path.join(d, "bin", "lp")
    with open(lp, "w") as f:
        f.write("#!/bin/sh\n"
                "n=$(ls \"$JOBS\" | grep -c args)\n"
                "printf '%s\\n' \"$@\" > \"$JOBS/args$n\"\n"
                "for last; do :; done\n"
                "if [ -f \"$last\" ]; then cat \"$last\" > \"$JOBS/job$n\"; "
                "else cat > \"$JOBS/job$n\"; fi\n")
    os.chmod(lp, 0o755)
    lpstat = os.path.join(d, "bin", "lpstat")
    with open(lpstat, "w") as f:
        f.write("#!/bin/sh\necho 'system default destination: Office'\n")
    os.chmod(lpstat, 0o755)
    os.makedirs(os.path.join(d, "jobs"))


class Listener:
    """A printer's raw port on 127.0.0.1 that keeps what it is sent."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(4)
        self.port = self.sock.getsockname()[1]
        self.data = b""
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        try:
            while True:
                c, _ = self.sock.accept()
                while True:
                    b = c.recv(65536)
                    if not b:
                        break
                    self.data += b
                c.close()
        except OSError:
            pass

    def close(self):
        self.sock.close()


def pdf_digest(path):
    text = subprocess.run(["pdftotext", "-bbox", path, "-"], capture_output=True).stdout
    text = re.sub(rb"<meta[^>]*>\n?", b"", text)
    text = re.sub(rb"<title>.*?</title>", b"", text)
    with tempfile.TemporaryDirectory() as t:
        subprocess.run(["pdftoppm", "-r", "50", "-gray", path, os.path.join(t, "p")],
                       capture_output=True)
        pixels = hashlib.sha1()
        for name in sorted(os.listdir(t)):
            with open(os.path.join(t, name), "rb") as f:
                pixels.update(f.read())
    return "PDF text sha1 %s pages-pixels sha1 %s" % (hashlib.sha1(text).hexdigest(),
                                                     pixels.hexdigest())


def digest(path):
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"%PDF-"):
        return pdf_digest(path)
    return "bytes %d sha1 %s" % (len(data), hashlib.sha1(data).hexdigest())


def run_case(exe, case, paper):
    d = tempfile.mkdtemp(prefix="ident-")
    try:
        make_fixtures(d)
        listener = Listener()
        env = {
            "TZ": "UTC", "LC_ALL": "C", "PAPERSIZE": paper, "HOME": d,
            "TMPDIR": os.path.join(d, "tmp"), "JOBS": os.path.join(d, "jobs"),
            "PATH": os.path.join(d, "bin") + ":/usr/bin:/bin",
        }
        for e in case.get("env", []):
            e = e.replace("@DIR@", d).replace("@PORT@", str(listener.port))
            k, v = e.split("=", 1)
            env[k] = v
        args = [a.replace("@DIR@", d) for a in case["args"]]
        stdin = case.get("stdin")
        proc = subprocess.run([exe] + args, cwd=d, env=env,
                              input=stdin.encode("latin-1") if stdin is not None else None,
                              stdin=None if stdin is not None else subprocess.DEVNULL,
                              capture_output=True, timeout=120)
        time.sleep(0.05)
        listener.close()
        result = []
        norm = lambda b: b.decode("latin-1").replace(d, "@DIR@").replace(
            d.upper().replace("/", "\\"), "@DOSDIR@").replace(d.replace("/", "\\"), "@DOSDIR@")
        norm0 = norm
        norm = lambda b: re.sub(r"(?i)folian\.[A-Za-z0-9]{6}", "folian.XXXXXX", norm0(b))
        result.append("status %d" % proc.returncode)
        out = norm(proc.stdout)
        err = norm(proc.stderr)
        if out.startswith("%PDF-") or "%PDF-" in out[:10]:
            p = os.path.join(d, "..stdout.pdf")
            with open(p, "wb") as f:
                f.write(proc.stdout)
            out = pdf_digest(p)
            os.remove(p)
        elif out.startswith("\x1bE"):
            out = "PCL sha1 " + hashlib.sha1(proc.stdout).hexdigest()
        result.append("stdout:\n" + out)
        result.append("stderr:\n" + err)
        if listener.data:
            result.append("socket: sha1 %s %d" % (hashlib.sha1(listener.data).hexdigest(),
                                                  len(listener.data)))
        for root, dirs, names in os.walk(d):
            dirs.sort()
            for name in sorted(names):
                p = os.path.join(root, name)
                rel = os.path.relpath(p, d)
                if rel.startswith("bin/"):
                    continue
                if rel.startswith("jobs/args"):
                    with open(p, "rb") as f:
                        result.append("%s: %s" % (rel, norm(f.read()).replace("\n", " ")))
                    continue
                result.append("%s: %s" % (rel, digest(p)))
        return "\n".join(result)
    finally:
        shutil.rmtree(d, ignore_errors=True)


def cases():
    table = []
    opts = [
        [], ["/C1"], ["/C3"], ["/C4"], ["/C5"], ["/N"], ["/N5"], ["/E4"], ["/S4"], ["/W"],
        ["/W4"], ["/FP"], ["/FC"], ["/B"], ["/BN"], ["/DL"], ["/DS"], ["/DS", "/C3"],
        ["/K"], ["/K", "/C3"], ["/L40"], ["/IT3", "/IL4"], ["/X2"], ["/RP2-3"], ["/RL10-50"],
        ["/RC5-60"], ["/ZA"], ["/ZF"], ["/P2"], ["/A"], ["/T"], ["/TTitle $FN $PN"],
        ["/H@HDR.TXT"], ["/MOVL.PCL"], ["/GA4"], ["/GLEGAL"], ["/GLETTER"], ["/DM"],
    ]
    files = ["A.TXT", "B.TXT", "UTF8.TXT"]
    for o in opts:
        table.append({"name": "file " + " ".join(o), "args": o + ["/OOUT.PCL"] + files,
                      "stdin": "\n\n\n\n" if "/DM" in o else None})
    ports = [
        ("port file", ["FOLIAN_LPT1=@DIR@/PORT.PCL"], []),
        ("port 2 file", ["FOLIAN_LPT2=@DIR@/PORT2.PCL"], ["/O2"]),
        ("port lpt3", ["FOLIAN_LPT3=@DIR@/PORT3.PCL"], ["/OLPT3"]),
        ("port cups", ["FOLIAN_LPT1=cups:Office"], []),
        ("port cups default", ["FOLIAN_LPT1=cups:"], []),
        ("port cups+pdf", ["FOLIAN_LPT1=cups+pdf:Office"], []),
        ("port cups+pdf default", ["FOLIAN_LPT1=cups+pdf:"], []),
        ("port pdf", ["FOLIAN_LPT1=pdf:@DIR@/PORT.PDF"], []),
        ("port socket", ["FOLIAN_LPT1=socket://127.0.0.1:@PORT@"], []),
        ("port default queue", [], []),
        ("port missing", ["FOLIAN_LPT2=@DIR@/no/such/dir/x"], ["/O2"]),
        ("port cups dash", ["FOLIAN_LPT1=cups:-x"], []),
        ("port socket bad", ["FOLIAN_LPT1=socket://-bad"], []),
    ]
    for name, env, o in ports:
        for extra in ([], ["/DM"], ["/DS", "/C3"], ["/GA4"]):
            table.append({"name": name + " " + " ".join(extra), "env": env,
                          "args": o + extra + files,
                          "stdin": "\n\n\n" if "/DM" in extra else None})
    outs = [
        ("pdf file", ["/OOUT.PDF"]), ("pdf mixed case", ["/Olisting.Pdf"]),
        ("stdout", ["/O-"]), ("stdout pdf", ["/O-.pdf"]), ("dry run", ["/O"]),
        ("pdf in dir", ["/Osub/OUT.PDF"]),
    ]
    for name, o in outs:
        for extra in ([], ["/DL"], ["/DS", "/C3"], ["/GA4", "/C1"], ["/N", "/K"]):
            table.append({"name": name + " " + " ".join(extra), "args": o + extra + files})
    # Standard input, FIFO-free forms, and failures.
    table += [
        {"name": "stdin", "args": ["/OOUT.PCL"], "stdin": "from standard input\n" * 100},
        {"name": "stdin dash", "args": ["/OOUT.PCL", "-", "B.TXT"], "stdin": "dash input\n"},
        {"name": "stdin pdf", "args": ["/OOUT.PDF", "-"], "stdin": "dash input\n"},
        {"name": "no files", "args": ["/OOUT.PCL", "NONE.TXT"]},
        {"name": "empty", "args": ["/OOUT.PCL", "EMPTY.TXT"]},
        {"name": "empty pdf", "args": ["/OOUT.PDF", "EMPTY.TXT"]},
        {"name": "output is input", "args": ["/OA.TXT", "A.TXT"]},
        {"name": "pdf output is input", "args": ["/OA.TXT.pdf", "A.TXT"]},
        {"name": "bad option", "args": ["/C9", "A.TXT"], "stdin": ""},
        {"name": "usage", "args": []},
        {"name": "pdf missing dir", "args": ["/Onodir/OUT.PDF", "A.TXT"]},
        {"name": "unix", "args": ["/OOUT.PCL", "unix.txt"]},
        {"name": "macro pdf", "args": ["/MOVL.PCL", "/OOUT.PDF", "A.TXT"]},
        {"name": "header pdf", "args": ["/H@HDR.TXT", "/OOUT.PDF", "A.TXT"]},
        {"name": "header port pdf", "env": ["FOLIAN_LPT1=pdf:@DIR@/P.PDF"],
         "args": ["/H@HDR.TXT", "A.TXT"]},
    ]
    return table


def main():
    old, new = sys.argv[1], sys.argv[2]
    pattern = sys.argv[3] if len(sys.argv) > 3 else ""
    differ = 0
    total = 0
    for case in cases():
        for paper in ("letter", "a4"):
            name = "%s [%s]" % (case["name"], paper)
            if pattern and not re.search(pattern, name):
                continue
            total += 1
            a = run_case(old, case, paper)
            b = run_case(new, case, paper)
            if a != b:
                differ += 1
                print("=== DIFFERS: %s" % name)
                al, bl = a.split("\n"), b.split("\n")
                import difflib
                for line in difflib.unified_diff(al, bl, "old", "new", lineterm="", n=1):
                    print(line[:300])
    print("%d runs, %d differ" % (total, differ))


if __name__ == "__main__":
    main()
