#!/usr/bin/env python3
"""Times FOLIAN over a directory of many small files.

Usage: many_files.py FOLIAN_EXE [COUNT ...]   (default count: 20000)

For each count two directories are made in a temporary directory, one of
lower-case names (f00000.txt ...) and one of the same names in upper case,
each file holding one line; then `FOLIAN.EXE /OOUT.PCL /T *.TXT` prints
each directory. Each name is found again ignoring case when it is opened,
so the lower-case run shows whether that lookup stays cheap: the two times
should be close (linear in the count), not growing with its square.

Then the lower-case files are printed once more, each name given on the
command line one by one (`/OOUT.PCL /T f00000.txt f00001.txt ...`): that
run should take at most twice the time of the pattern.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time


def run(folian, cwd, names=("*.TXT",)):
    env = {k: v for k, v in os.environ.items() if not k.startswith("FOLIAN")}
    env["LC_ALL"] = "C"
    start = time.perf_counter()
    proc = subprocess.run([folian, "/OOUT.PCL", "/T", *names], cwd=cwd, env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    return time.perf_counter() - start, proc.returncode


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folian = os.path.abspath(sys.argv[1])
    counts = [int(c) for c in sys.argv[2:]] or [20000]
    work = tempfile.mkdtemp(prefix="folian-many-")
    failed = False
    try:
        print(f"{'files':>8} {'case':>6} {'seconds':>8} {'per file':>10}")
        for count in counts:
            pattern_seconds = None
            for case in ("lower", "upper", "names"):
                if case == "names":
                    # The lower-case files again, every name given on its own.
                    folder = os.path.join(work, f"names{count}")
                    os.mkdir(folder)
                    names = [f"f{i:05d}.txt" for i in range(count)]
                    for name in names:
                        with open(os.path.join(folder, name), "w") as f:
                            f.write(f"line of {name}\r\n")
                    seconds, status = run(folian, folder, names)
                    if status != 0:
                        failed = True
                    ratio = seconds / pattern_seconds if pattern_seconds else float("nan")
                    print(f"{count:>8} {case:>6} {seconds:>8.2f} {seconds / count * 1e6:>8.1f}us"
                          f"  {ratio:.2f}x the pattern (goal: at most 2x)"
                          + ("" if status == 0 else f"  exit status {status}"))
                    shutil.rmtree(folder)
                    continue
                folder = os.path.join(work, f"{case}{count}")
                os.mkdir(folder)
                for i in range(count):
                    name = f"f{i:05d}.txt"
                    if case == "upper":
                        name = name.upper()
                    with open(os.path.join(folder, name), "w") as f:
                        f.write(f"line of {name}\r\n")
                seconds, status = run(folian, folder)
                if case == "lower":
                    pattern_seconds = seconds
                if status != 0:
                    failed = True
                print(f"{count:>8} {case:>6} {seconds:>8.2f} {seconds / count * 1e6:>8.1f}us"
                      + ("" if status == 0 else f"  exit status {status}"))
                shutil.rmtree(folder)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
