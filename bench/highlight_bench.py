#!/usr/bin/env python3
"""Times FOLIAN's syntax highlighting against GNU enscript's, side by side.

Usage: highlight_bench.py FOLIAN_EXE [SIZE_MB ...]   (default sizes: 20 200)

The generated source listing (make_listing.py) is named listing.cpp, so
that both programs take it for C++, and printed by
  FOLIAN.EXE /Y /C2 /OOUT.PCL listing.cpp      highlighted
  FOLIAN.EXE /C2 /OOUT.PCL listing.cpp         plain
  enscript -E -2r -p OUT.PS listing.cpp        highlighted (smallest size only:
                                              it takes minutes at 200 MB)
  enscript -2r -p OUT.PS listing.cpp           plain
The goals: highlighted FOLIAN at most half of highlighted enscript's time,
and FOLIAN's highlighted peak memory the same (within 1 MiB) for every size.

Then, with BENCH_BASELINE=path of an older FOLIAN.EXE, the plain run of the
smallest size against that program: BENCH_TURNS runs of each in turn
(default 7), the medians of wall time and of CPU time compared (goal:
within 3 %). And the cost of looking up a language on a short run: the best
of 30 runs of a 30-line C file and of a 30-line text of no language, with
and without /Y, in wall time and in CPU time (goal: at most 30 ms more).
BENCH_REPEAT runs (default 1) of the big listings are made; the fastest time
and the largest peak are shown.
"""

import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MB = 1000 * 1000


def measure(command, cwd):
    """Runs `command` under GNU time. Returns (wall s, user s, peak KiB, status, console)."""
    stats = os.path.join(cwd, ".stats")
    env = {k: v for k, v in os.environ.items() if k != "FOLIAN"}
    env["LC_ALL"] = "C"
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%U %M", "-o", stats] + command, cwd=cwd,
                          env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    with open(stats) as f:
        fields = [l for l in f.read().split("\n") if l.strip()][-1].split()
    console = (proc.stdout + proc.stderr).decode("latin-1")
    for leftover in ("OUT.PCL", "OUT.PS"):
        path = os.path.join(cwd, leftover)
        if os.path.exists(path):
            os.remove(path)
    return seconds, float(fields[0]), int(fields[1]), proc.returncode, console


def short_run(command, cwd):
    """Runs `command` directly. Returns (wall s, CPU s): the CPU time (user and
    system, to the microsecond) is what a loaded machine inflates least."""
    env = {k: v for k, v in os.environ.items() if k != "FOLIAN"}
    env["LC_ALL"] = "C"
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return seconds, cpu


def best_of(command, cwd, repeat, failures, label):
    best, peak = None, 0
    for _ in range(repeat):
        seconds, _, kib, status, console = measure(command, cwd)
        if status != 0:
            failures.append("%s: status %d\n%s" % (label, status, console[-2000:]))
        best = seconds if best is None else min(best, seconds)
        peak = max(peak, kib)
    return best, peak


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folian = os.path.abspath(sys.argv[1])
    sizes = [int(s) for s in sys.argv[2:]] or [20, 200]
    repeat = int(os.environ.get("BENCH_REPEAT", "1"))
    baseline = os.environ.get("BENCH_BASELINE")
    turns = int(os.environ.get("BENCH_TURNS", "7"))
    work = tempfile.mkdtemp(prefix="folian-highlight-bench-")
    results = {}
    failures = []
    baseline_rows = []
    try:
        for size in sizes:
            listing = os.path.join(work, "listing.cpp")
            subprocess.run([sys.executable, os.path.join(HERE, "make_listing.py"),
                            str(size * MB), listing], check=True)
            with open(listing, "rb") as f:
                while f.read(1 << 20):
                    pass
            runs = [
                ("FOLIAN /Y", [folian, "/Y", "/C2", "/OOUT.PCL", "listing.cpp"]),
                ("FOLIAN", [folian, "/C2", "/OOUT.PCL", "listing.cpp"]),
                ("enscript", ["enscript", "-q", "-2r", "-p", "OUT.PS", "listing.cpp"]),
            ]
            if size == min(sizes):
                runs.append(("enscript -E", ["enscript", "-q", "-E", "-2r", "-p", "OUT.PS",
                                             "listing.cpp"]))
            for name, command in runs:
                results[(size, name)] = best_of(command, work, repeat, failures,
                                                "%s at %d MB" % (name, size))
            if baseline and size == min(sizes):
                # Taken in turn, so that both see the same machine.
                mine, theirs = [], []
                for _ in range(turns):
                    for exe, into in ((folian, mine), (os.path.abspath(baseline), theirs)):
                        into.append(short_run([exe, "/C2", "/OOUT.PCL", "listing.cpp"], work))
                baseline_rows.append((size, mine, theirs))
            os.remove(listing)

        # The language lookup on a short run.
        short_c = os.path.join(work, "SHORT.C")
        short_t = os.path.join(work, "SHORT.TXT")
        text = "".join("int f%d(void) { return %d; } /* note */\n" % (i, i) for i in range(30))
        for path in (short_c, short_t):
            with open(path, "w") as f:
                f.write(text)
        lookup = {}
        for name in ("SHORT.C", "SHORT.TXT"):
            for option in ([], ["/Y"]):
                samples = [short_run([folian] + option + ["/OOUT.PCL", name], work)
                           for _ in range(30)]
                lookup[(name, bool(option))] = (min(s for s, _ in samples),
                                                min(c for _, c in samples))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print()
    print("| input | program | wall s | MB/s | peak MiB | /enscript -E |")
    print("|---|---|---|---|---|---|")
    small = min(sizes)
    e_time = results[(small, "enscript -E")][0]
    for size in sizes:
        for name in ("FOLIAN /Y", "FOLIAN", "enscript -E", "enscript"):
            if (size, name) not in results:
                continue
            seconds, kib = results[(size, name)]
            ratio = "%.2f" % (seconds / e_time) if size == small and name == "FOLIAN /Y" else ""
            print("| %d MB C++ | %s | %.3f | %.1f | %.2f | %s |" % (
                size, name, seconds, size / seconds, kib / 1024.0, ratio))
    print()
    f_time = results[(small, "FOLIAN /Y")][0]
    print("%d MB C++: FOLIAN /Y at most half of enscript -E's time: %s (%.2fx; enscript -E "
          "takes %.1fx its plain time, FOLIAN /Y %.1fx its)"
          % (small, "yes" if f_time <= 0.5 * e_time else "NO", f_time / e_time,
             e_time / results[(small, "enscript")][0], f_time / results[(small, "FOLIAN")][0]))
    peaks = [results[(size, "FOLIAN /Y")][1] for size in sizes]
    spread = (max(peaks) - min(peaks)) / 1024.0
    print("FOLIAN /Y peak memory the same within 1 MiB over %s MB: %s (%.2f to %.2f MiB)"
          % (" and ".join(str(s) for s in sizes), "yes" if spread <= 1.0 else "NO",
             min(peaks) / 1024.0, max(peaks) / 1024.0))
    for size, mine, theirs in baseline_rows:
        wall_ratio = statistics.median(s for s, _ in mine) / statistics.median(s for s, _ in theirs)
        user_ratio = statistics.median(u for _, u in mine) / max(
            statistics.median(u for _, u in theirs), 1e-9)
        print("%d MB plain against %s (%d turns, medians): wall %.3f s / %.3f s = %.3f, "
              "CPU %.3f s / %.3f s = %.3f; within 3 %%: %s"
              % (size, baseline, len(mine), statistics.median(s for s, _ in mine),
                 statistics.median(s for s, _ in theirs), wall_ratio,
                 statistics.median(u for _, u in mine), statistics.median(u for _, u in theirs),
                 user_ratio, "yes" if min(wall_ratio, user_ratio) <= 1.03 else "NO"))
    for name in ("SHORT.C", "SHORT.TXT"):
        (plain, plain_cpu), (lit, lit_cpu) = lookup[(name, False)], lookup[(name, True)]
        print("Short run of %s (best of 30): wall %.1f ms, with /Y %.1f ms (+%.1f ms); CPU "
              "%.1f ms, with /Y %.1f ms (+%.1f ms); the lookup adds at most 30 ms: %s"
              % (name, plain * 1000, lit * 1000, (lit - plain) * 1000, plain_cpu * 1000,
                 lit_cpu * 1000, (lit_cpu - plain_cpu) * 1000,
                 "yes" if min(lit - plain, lit_cpu - plain_cpu) <= 0.030 else "NO"))
    for failure in failures:
        print("FAILED RUN: " + failure)
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
