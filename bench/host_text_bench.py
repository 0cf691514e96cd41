#!/usr/bin/env python3
"""Times FOLIAN on the same listing held four ways.

Usage: host_text_bench.py FOLIAN_EXE [SIZE_MB ...]   (default sizes: 20 200)

The bench listing (make_listing.py, CR LF line ends) gets a comment line of
accented words and box drawing every tenth line, once in code page 437
bytes and once in UTF-8, and each with CR LF and with LF line ends. Each
is printed with FOLIAN.EXE /C2 /OOUT.PCL; all four print the same pages.
With BENCH_BASELINE=path of an older FOLIAN.EXE, that program prints the
CR LF listing too, so that DOS text can be held against it. BENCH_REPEAT
runs (default 1) of each; the fastest time and the largest peak are shown.
Goals: CR LF within 5 % of the baseline, LF within 5 % of CR LF, UTF-8 at
most 1.5 times code page 437, peak memory the same within 1 MiB over the
sizes.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_bench import measure, HERE, MB  # noqa: E402

# A comment line: French, German and box drawing.
PC_LINE = b"\t/* \x82t\x82 \x85 la plage, gr\x81\xe1e, \xda\xc4\xc4\xbf \xb3 na\x8bve */"
UTF8_LINE = PC_LINE.decode("cp437").encode("utf-8")


def variants(listing, work):
    """Writes the four forms of `listing` and returns their names."""
    with open(listing, "rb") as f:
        lines = f.read().split(b"\r\n")
    forms = {}
    for name, comment in (("PC", PC_LINE), ("UTF8", UTF8_LINE)):
        mixed = []
        for i, line in enumerate(lines):
            mixed.append(line)
            if i % 10 == 5:
                mixed.append(comment)
        for ends, sep in (("CRLF", b"\r\n"), ("LF", b"\n")):
            path = os.path.join(work, "%s-%s.TXT" % (name, ends))
            with open(path, "wb") as out:
                out.write(sep.join(mixed))
            forms[(name, ends)] = os.path.basename(path)
    return forms


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folian = os.path.abspath(sys.argv[1])
    baseline = os.environ.get("BENCH_BASELINE")
    sizes = [int(s) for s in sys.argv[2:]] or [20, 200]
    repeat = int(os.environ.get("BENCH_REPEAT", "1"))
    work = tempfile.mkdtemp(prefix="folian-host-text-")
    results = {}
    failures = []
    try:
        for size in sizes:
            listing = os.path.join(work, "LISTING.TXT")
            subprocess.run([sys.executable, os.path.join(HERE, "make_listing.py"),
                            str(size * MB), listing], check=True)
            forms = variants(listing, work)
            os.remove(listing)
            runs = [("%s %s" % key, folian, name) for key, name in sorted(forms.items())]
            if baseline:
                runs.append(("baseline PC CRLF", os.path.abspath(baseline), forms[("PC", "CRLF")]))
            for label, program, name in runs:
                with open(os.path.join(work, name), "rb") as f:
                    while f.read(1 << 20):
                        pass
                best, peak = None, 0
                for _ in range(repeat):
                    seconds, kib, status, console = measure(
                        [program, "/C2", "/OOUT.PCL", name], work)
                    if status != 0 or "\n1 File Printed " not in console:
                        failures.append("%s at %d MB: status %d" % (label, size, status))
                    best = seconds if best is None else min(best, seconds)
                    peak = max(peak, kib)
                    os.remove(os.path.join(work, "OUT.PCL"))
                results[(size, label)] = (best, peak)
            for name in forms.values():
                os.remove(os.path.join(work, name))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    labels = ["PC CRLF", "PC LF", "UTF8 CRLF", "UTF8 LF"] + (["baseline PC CRLF"] if baseline else [])
    print()
    print("| input | text | wall s | MB/s | peak MiB |")
    print("|---|---|---|---|---|")
    for size in sizes:
        for label in labels:
            seconds, kib = results[(size, label)]
            print("| %d MB | %s | %.3f | %.0f | %.2f |" % (size, label, seconds, size / seconds,
                                                         kib / 1024.0))
    print()
    for size in sizes:
        t = {label: results[(size, label)][0] for label in labels}
        lf = t["PC LF"] / t["PC CRLF"]
        utf8 = t["UTF8 CRLF"] / t["PC CRLF"]
        line = "%d MB: LF within 5%% of CR LF: %s (%.2fx); UTF-8 at most 1.5x code page 437: %s (%.2fx)" % (
            size, "yes" if lf <= 1.05 else "NO", lf, "yes" if utf8 <= 1.5 else "NO", utf8)
        if baseline:
            dos = t["PC CRLF"] / t["baseline PC CRLF"]
            line += "; CR LF within 5%% of the baseline: %s (%.2fx)" % (
                "yes" if dos <= 1.05 else "NO", dos)
        print(line)
    peaks = [results[(size, "UTF8 LF")][1] for size in sizes]
    spread = (max(peaks) - min(peaks)) / 1024.0
    print("Peak memory (UTF-8, LF) the same within 1 MiB over %s MB: %s (spread %.2f MiB)"
          % (" and ".join(str(s) for s in sizes), "yes" if spread <= 1.0 else "NO", spread))
    for failure in failures:
        print("FAILED RUN: " + failure)
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
