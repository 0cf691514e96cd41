#!/usr/bin/env python3
"""Times FOLIAN against GNU enscript and cat on generated listings.

Usage: run_bench.py FOLIAN_EXE [SIZE_MB ...]   (default sizes: 20 200)

For each size a listing is generated into a temporary directory (see
make_listing.py), read once so that every run finds it in the page cache,
then printed by
  FOLIAN.EXE /C2 /OOUT.PCL LISTING.TXT    two columns, title on (default)
  enscript -2r -p OUT.PS LISTING.TXT      two columns, landscape, PostScript
  cat LISTING.TXT > CAT.OUT                the floor: reading the file and
                                          writing it to a file, as the others do
  cat LISTING.TXT > /dev/null             reading alone, shown for reference
Wall time is measured here; peak resident memory comes from GNU time
(/usr/bin/time -f %M), which starts each program from a small process of
its own so that the figure is the program's. BENCH_REPEAT runs (default 1)
are made of each; the fastest time and the largest peak are shown.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MB = 1000 * 1000


def measure(command, cwd, stdout_path=None):
    """Runs `command` (a shell-free list, or a shell text for cat) under GNU
    time. Returns (seconds, peak KiB, exit status, console text)."""
    peak_file = os.path.join(cwd, ".peak")
    env = {k: v for k, v in os.environ.items() if k != "FOLIAN"}
    env["LC_ALL"] = "C"
    argv = ["/usr/bin/time", "-f", "%M", "-o", peak_file] + command
    out = open(stdout_path, "wb") if stdout_path else subprocess.PIPE
    start = time.perf_counter()
    proc = subprocess.run(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=out,
                          stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if stdout_path:
        out.close()
    with open(peak_file) as f:
        lines = [l for l in f.read().split("\n") if l.strip()]
    peak = int(lines[-1]) if lines and lines[-1].strip().isdigit() else 0
    console = (proc.stdout or b"") + proc.stderr
    return seconds, peak, proc.returncode, console.decode("latin-1")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folian = os.path.abspath(sys.argv[1])
    sizes = [int(s) for s in sys.argv[2:]] or [20, 200]
    repeat = int(os.environ.get("BENCH_REPEAT", "1"))
    work = tempfile.mkdtemp(prefix="folian-bench-")
    results = {}  # (size, tool) -> (seconds, peak KiB)
    failures = []
    try:
        for size in sizes:
            listing = os.path.join(work, "LISTING.TXT")
            subprocess.run([sys.executable, os.path.join(HERE, "make_listing.py"),
                            str(size * MB), listing], check=True)
            with open(listing, "rb") as f:
                while f.read(1 << 20):
                    pass
            tools = [
                ("cat", ["cat", "LISTING.TXT"], os.path.join(work, "CAT.OUT")),
                ("cat > /dev/null", ["cat", "LISTING.TXT"], os.devnull),
                ("FOLIAN", [folian, "/C2", "/OOUT.PCL", "LISTING.TXT"], None),
                ("enscript", ["enscript", "-2r", "-p", "OUT.PS", "LISTING.TXT"], None),
            ]
            for name, command, stdout_path in tools:
                best, peak = None, 0
                for _ in range(repeat):
                    seconds, kib, status, console = measure(command, work, stdout_path)
                    ok = status == 0
                    if name == "FOLIAN":
                        ok = ok and "\n1 File Printed " in console
                    if not ok:
                        failures.append("%s at %d MB: status %d\n%s" % (name, size, status,
                                                                        console[-2000:]))
                    best = seconds if best is None else min(best, seconds)
                    peak = max(peak, kib)
                    for leftover in ("OUT.PCL", "OUT.PS", "CAT.OUT"):
                        path = os.path.join(work, leftover)
                        if os.path.exists(path):
                            os.remove(path)
                results[(size, name)] = (best, peak)
            os.remove(listing)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print()
    print("| input | program | wall s | MB/s | peak MiB | FOLIAN/enscript | FOLIAN/cat |")
    print("|---|---|---|---|---|---|---|")
    for size in sizes:
        f_time = results[(size, "FOLIAN")][0]
        e_time = results[(size, "enscript")][0]
        for name in ("FOLIAN", "enscript", "cat", "cat > /dev/null"):
            seconds, kib = results[(size, name)]
            ratio_e = "%.2f" % (f_time / e_time) if name == "FOLIAN" else ""
            ratio_c = "%.1f" % (f_time / seconds) if name.startswith("cat") else ""
            print("| %d MB | %s | %.3f | %.0f | %.2f | %s | %s |" % (
                size, name, seconds, size / seconds, kib / 1024.0, ratio_e, ratio_c))
    print()

    for size in sizes:
        f_time = results[(size, "FOLIAN")][0]
        e_time = results[(size, "enscript")][0]
        c_time = results[(size, "cat")][0]
        read_time = results[(size, "cat > /dev/null")][0]
        half = f_time <= 0.5 * e_time
        tenfold = f_time <= 10 * c_time
        print("%d MB: FOLIAN at most half of enscript's time: %s (%.2fx); within 10x cat to a file: "
              "%s (%.1fx; %.1fx cat to /dev/null)"
              % (size, "yes" if half else "NO", f_time / e_time, "yes" if tenfold else "NO",
                 f_time / c_time, f_time / read_time))
    peaks = [results[(size, "FOLIAN")][1] for size in sizes]
    spread = (max(peaks) - min(peaks)) / 1024.0
    flat = spread <= 1.0
    print("FOLIAN peak memory the same within 1 MiB over %s MB: %s (spread %.2f MiB)"
          % (" and ".join(str(s) for s in sizes), "yes" if flat else "NO", spread))
    for failure in failures:
        print("FAILED RUN: " + failure)
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
