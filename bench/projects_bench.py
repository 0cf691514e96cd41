#!/usr/bin/env python3
"""Times what whole projects on paper cost against the plain run.

Usage: projects_bench.py FOLIAN_EXE [SIZE_MB]   (default size: 20)

Three comparisons, each side by side with the plain run it adds to:
  counting pass    FOLIAN.EXE /C2 /OOUT.PCL LISTING.TXT, then the same with
                   /Q (a contents sheet) and with a title showing $PC and $PS
                   (both run the counting pass: the run composed once more);
                   goal: at most 2x the plain run.
  repository codes a repository of 500 small files with 100 commits,
                   printed plain and with a title of $GH $GD $GA $GR;
                   goal: at most 0.5 s more.
  change bars      the listing committed, then one line in 500 changed,
                   and then ten lines in one place: `folian LISTING.TXT`
                   against `folian --changes LISTING.TXT` (the folian
                   command, FOLIAN.EXE started by that name); goal: at
                   most 1.5x. Left out, with a note, when the folian
                   command does not take --changes.
Git runs only to make the repository; FOLIAN reads it through libgit2.
BENCH_REPEAT runs (default 1) of each; the fastest wall time, the least
processor time (user and system, the steadier figure on a busy machine)
and the largest peak are shown.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_bench import HERE, MB  # noqa: E402


def measure(command, cwd):
    """Runs `command` under GNU time. Returns (wall seconds, processor
    seconds (user and system), peak KiB, exit status, console text): on a
    busy machine the processor time is the steadier figure."""
    stats = os.path.join(cwd, ".stats")
    env = {k: v for k, v in os.environ.items() if k != "FOLIAN"}
    env["LC_ALL"] = "C"
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", stats] + command, cwd=cwd,
                          env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    with open(stats) as f:
        fields = [line for line in f.read().split("\n") if line.strip()][-1].split()
    os.remove(stats)
    cpu = float(fields[0]) + float(fields[1]) if len(fields) == 3 else 0.0
    peak = int(fields[2]) if len(fields) == 3 else 0
    return wall, cpu, peak, proc.returncode, (proc.stdout + proc.stderr).decode("latin-1")

GIT_ENV = {
    "GIT_CONFIG_NOSYSTEM": "1",
    "GIT_CONFIG_GLOBAL": "/dev/null",
    "GIT_AUTHOR_NAME": "Bench Author",
    "GIT_AUTHOR_EMAIL": "bench@example.com",
    "GIT_COMMITTER_NAME": "Bench Author",
    "GIT_COMMITTER_EMAIL": "bench@example.com",
}


def git(args, cwd, when="2024-01-01T10:00:00+0000"):
    env = dict(os.environ, **GIT_ENV)
    env["GIT_AUTHOR_DATE"] = env["GIT_COMMITTER_DATE"] = when
    subprocess.run(["git"] + args, cwd=cwd, env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def best_of(command, cwd, repeat, expect, failures, label):
    """The fastest wall time, the least processor time and the largest peak
    of `repeat` runs."""
    best, best_cpu, peak = None, None, 0
    for _ in range(repeat):
        seconds, cpu, kib, status, console = measure(command, cwd)
        if status != 0 or expect not in console:
            failures.append("%s: status %d\n%s" % (label, status, console[-1500:]))
        best = seconds if best is None else min(best, seconds)
        best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
        peak = max(peak, kib)
        out = os.path.join(cwd, "OUT.PCL")
        if os.path.exists(out):
            os.remove(out)
    return best, best_cpu, peak


def make_repository(work):
    """500 files of about 2 KB in 10 directories, 100 commits touching 10 files each."""
    repo = os.path.join(work, "repo")
    os.makedirs(repo)
    git(["init", "-q", "-b", "main", "."], repo)
    names = []
    for d in range(10):
        os.makedirs(os.path.join(repo, "dir%d" % d))
        for f in range(50):
            names.append("dir%d/file%03d.c" % (d, f))
    for i, name in enumerate(names):
        with open(os.path.join(repo, name), "w") as out:
            for line in range(60):
                out.write("int value_%d_%d = %d; /* a line of file %d */\n" % (i, line, line, i))
    git(["add", "-A"], repo)
    git(["commit", "-q", "-m", "start"], repo)
    for c in range(100):
        for k in range(10):
            name = names[(c * 37 + k * 101) % len(names)]
            with open(os.path.join(repo, name), "a") as out:
                out.write("/* change %d */\n" % c)
        git(["commit", "-q", "-am", "change %d" % c], repo,
            "2024-01-%02dT10:%02d:00+0000" % (2 + c // 60, c % 60))
    return repo, names


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folian = os.path.abspath(sys.argv[1])
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    repeat = int(os.environ.get("BENCH_REPEAT", "1"))
    work = tempfile.mkdtemp(prefix="folian-projects-")
    failures = []
    rows = []
    verdicts = []
    try:
        # The counting pass.
        listing = os.path.join(work, "LISTING.TXT")
        subprocess.run([sys.executable, os.path.join(HERE, "make_listing.py"),
                        str(size * MB), listing], check=True)
        with open(listing, "rb") as f:
            while f.read(1 << 20):
                pass
        plain = best_of([folian, "/C2", "/OOUT.PCL", "LISTING.TXT"], work, repeat,
                        "\n1 File Printed ", failures, "plain")
        toc = best_of([folian, "/C2", "/Q", "/OOUT.PCL", "LISTING.TXT"], work, repeat,
                      "\n1 File Printed ", failures, "/Q")
        codes = best_of([folian, "/C2", "/T$FN$MCPg $PN of $PC, $PS sheets", "/OOUT.PCL",
                         "LISTING.TXT"], work, repeat, "\n1 File Printed ", failures, "$PC")
        rows += [("%d MB listing" % size, "FOLIAN.EXE /C2", plain),
                 ("%d MB listing" % size, "FOLIAN.EXE /C2 /Q (contents)", toc),
                 ("%d MB listing" % size, "FOLIAN.EXE /C2 title with $PC $PS", codes)]
        for label, t in (("/Q", toc), ("$PC $PS", codes)):
            ratio, cpu = t[0] / plain[0], t[1] / max(plain[1], 0.001)
            verdicts.append("Counting pass (%s) at most 2x the plain run: %s (%.2fx wall, %.2fx "
                            "processor)" % (label, "yes" if ratio <= 2.0 else "NO", ratio, cpu))

        # The repository codes.
        repo, names = make_repository(work)
        plain = best_of([folian, "/C2", "/OOUT.PCL"] + names, repo, repeat,
                        "\n500 Files Printed ", failures, "500 files")
        git_codes = best_of([folian, "/C2", "/T$FN$MC$GH $GD $GA $GR  Pg $PN", "/OOUT.PCL"]
                            + names, repo, repeat, "\n500 Files Printed ", failures,
                            "500 files, codes")
        rows += [("500-file repository", "FOLIAN.EXE /C2", plain),
                 ("500-file repository", "FOLIAN.EXE /C2 title with $GH $GD $GA $GR", git_codes)]
        extra, extra_cpu = git_codes[0] - plain[0], git_codes[1] - plain[1]
        verdicts.append("Repository codes for 500 files at most 0.5 s more: %s (%.3f s more, "
                        "%.3f s of processor)" % ("yes" if extra <= 0.5 else "NO", extra, extra_cpu))

        # Change bars on the listing, committed and then changed.
        diffed = os.path.join(work, "diffed")
        os.makedirs(diffed)
        shutil.move(listing, os.path.join(diffed, "LISTING.TXT"))
        git(["init", "-q", "-b", "main", "."], diffed)
        git(["add", "LISTING.TXT"], diffed)
        git(["commit", "-q", "-m", "listing"], diffed)
        with open(os.path.join(diffed, "LISTING.TXT"), "rb") as f:
            lines = f.read().split(b"\r\n")
        for i in range(0, len(lines), 500):
            lines[i] = b"changed " + lines[i]
        with open(os.path.join(diffed, "LISTING.TXT"), "wb") as f:
            f.write(b"\r\n".join(lines))
        command = os.path.join(work, "folian")
        os.symlink(folian, command)
        probe = subprocess.run([command, "--changes", "--dry-run", "LISTING.TXT"], cwd=diffed,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if probe.returncode == 0 and b"folian: 1 file" in probe.stdout:
            plain = best_of([command, "/C2", "-o", "OUT.PCL", "LISTING.TXT"], diffed, repeat,
                            "folian: 1 file", failures, "folian")
            bars = best_of([command, "--changes", "/C2", "-o", "OUT.PCL", "LISTING.TXT"], diffed,
                           repeat, "folian: 1 file", failures, "folian --changes")
            rows += [("%d MB, 1 line in 500 changed" % size, "folian /C2", plain),
                     ("%d MB, 1 line in 500 changed" % size, "folian --changes /C2", bars)]
            ratio, cpu = bars[0] / plain[0], bars[1] / max(plain[1], 0.001)
            verdicts.append("Change bars (1 line in 500) at most 1.5x the plain run: %s (%.2fx "
                            "wall, %.2fx processor)" % ("yes" if ratio <= 1.5 else "NO", ratio, cpu))
            # The same listing with ten lines changed in one place.
            git(["checkout", "-q", "LISTING.TXT"], diffed)
            with open(os.path.join(diffed, "LISTING.TXT"), "rb") as f:
                lines = f.read().split(b"\r\n")
            middle = len(lines) // 2
            for i in range(middle, middle + 10):
                lines[i] = b"changed " + lines[i]
            with open(os.path.join(diffed, "LISTING.TXT"), "wb") as f:
                f.write(b"\r\n".join(lines))
            local = best_of([command, "--changes", "/C2", "-o", "OUT.PCL", "LISTING.TXT"], diffed,
                            repeat, "folian: 1 file", failures, "folian --changes, 10 lines")
            rows.append(("%d MB, 10 lines changed in one place" % size, "folian --changes /C2",
                         local))
            ratio, cpu = local[0] / plain[0], local[1] / max(plain[1], 0.001)
            verdicts.append("Change bars (10 lines in one place) at most 1.5x the plain run: %s "
                            "(%.2fx wall, %.2fx processor)"
                            % ("yes" if ratio <= 1.5 else "NO", ratio, cpu))
        else:
            verdicts.append("Change bars: not measured (the folian command does not take "
                            "--changes in this build)")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print()
    print("| input | program | wall s | processor s | peak MiB |")
    print("|---|---|---|---|---|")
    for what, program, (seconds, cpu, kib) in rows:
        print("| %s | %s | %.3f | %.3f | %.1f |" % (what, program, seconds, cpu, kib / 1024.0))
    print()
    for verdict in verdicts:
        print(verdict)
    for failure in failures:
        print("FAILED RUN: " + failure)
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
