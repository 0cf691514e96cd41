#!/usr/bin/env python3
"""Times FOLIAN against GNU enscript and cat on generated listings, and
FOLIAN with pcl2pdf against CUPS's texttopdf for PDF.

Usage: run_bench.py FOLIAN_EXE [SIZE_MB ...]   (default sizes: 20 200)
pcl2pdf is taken from beside FOLIAN_EXE.

For each size a listing is generated into a temporary directory (see
make_listing.py), read once so that every run finds it in the page cache,
then printed by
  FOLIAN.EXE /C2 /OOUT.PCL LISTING.TXT    two columns, title on (default)
  enscript -2r -p OUT.PS LISTING.TXT      two columns, landscape, PostScript
  cat LISTING.TXT > CAT.OUT                the floor: reading the file and
                                          writing it to a file, as the others do
  cat LISTING.TXT > /dev/null             reading alone, shown for reference
and, for PDF,
  FOLIAN.EXE /C2 /OPDF.PCL LISTING.TXT; pcl2pdf PDF.PCL OUT.PDF
                                          both steps timed, the larger peak
  FOLIAN.EXE /C2 /OOUT.PDF LISTING.TXT  FOLIAN's own PDF output, drawn as
                                          the PCL is written (BENCH_BASELINE=path
                                          of an older FOLIAN.EXE times it too)
  texttopdf 1 u t 1 "landscape columns=2" < LISTING.TXT > TT.PDF
                                          CUPS's text-to-PDF filter
  enscript -2r -p OUT.PS LISTING.TXT; ps2pdf OUT.PS ENSCRIPT.PDF
                                          enscript's pages as PDF through
                                          ghostscript, for sizes up to 20 MB
                                          (the size of the PDF is compared)
and a one-line listing drawn both ways, for the size of a small PDF.
Wall time is measured here; peak resident memory comes from GNU time
(/usr/bin/time -f %M), which starts each program from a small process of
its own so that the figure is the program's. BENCH_REPEAT runs (default 1)
are made of each; the fastest time and the largest peak are shown.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MB = 1000 * 1000


def measure(command, cwd, stdout_path=None, stdin_path=None):
    """Runs `command` (a shell-free list) under GNU time, with standard
    output to `stdout_path` and input from `stdin_path` when given.
    Returns (seconds, peak KiB, exit status, console text)."""
    peak_file = os.path.join(cwd, ".peak")
    env = {k: v for k, v in os.environ.items() if k != "FOLIAN"}
    env["LC_ALL"] = "C"
    argv = ["/usr/bin/time", "-f", "%M", "-o", peak_file] + command
    out = open(stdout_path, "wb") if stdout_path else subprocess.PIPE
    inp = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    start = time.perf_counter()
    proc = subprocess.run(argv, cwd=cwd, env=env, stdin=inp, stdout=out,
                          stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if stdout_path:
        out.close()
    if stdin_path:
        inp.close()
    with open(peak_file) as f:
        lines = [l for l in f.read().split("\n") if l.strip()]
    peak = int(lines[-1]) if lines and lines[-1].strip().isdigit() else 0
    console = (proc.stdout or b"") + proc.stderr
    return seconds, peak, proc.returncode, console.decode("latin-1")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folian = os.path.abspath(sys.argv[1])
    pcl2pdf = os.path.join(os.path.dirname(folian), "pcl2pdf")
    texttopdf = "/usr/lib/cups/filter/texttopdf"
    sizes = [int(s) for s in sys.argv[2:]] or [20, 200]
    repeat = int(os.environ.get("BENCH_REPEAT", "1"))
    work = tempfile.mkdtemp(prefix="folian-bench-")
    results = {}  # (size, tool) -> (seconds, peak KiB)
    sides = {}  # size -> sides of the PDF
    pdf_bytes = {}  # (size, tool) -> bytes of its PDF
    ps2pdf_up_to = 20  # MB: ghostscript takes about as long as enscript seven times over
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
                    for leftover in ("OUT.PCL", "OUT.PS", "CAT.OUT", "TT.PDF"):
                        path = os.path.join(work, leftover)
                        if os.path.exists(path):
                            os.remove(path)
                results[(size, name)] = (best, peak)
            # PDF: FOLIAN's PCL drawn by pcl2pdf, against texttopdf.
            pdf_steps = [
                ("FOLIAN to PCL", [folian, "/C2", "/OPDF.PCL", "LISTING.TXT"], None, None),
                ("pcl2pdf", [pcl2pdf, "PDF.PCL", "OUT.PDF"], None, None),
            ]
            # FOLIAN's own PDF output, and that of an older build.
            direct = [("FOLIAN /OOUT.PDF", folian)]
            if os.environ.get("BENCH_BASELINE"):
                direct.append(("baseline /OOUT.PDF", os.path.abspath(os.environ["BENCH_BASELINE"])))
            for name, program in direct:
                best, peak = None, 0
                for _ in range(repeat):
                    seconds, kib, status, console = measure(
                        [program, "/C2", "/OOUT.PDF", "LISTING.TXT"], work)
                    if status != 0:
                        failures.append("%s at %d MB: status %d\n%s" % (name, size, status,
                                                                        console[-2000:]))
                    best = seconds if best is None else min(best, seconds)
                    peak = max(peak, kib)
                    pdf_bytes[(size, name)] = os.path.getsize(os.path.join(work, "OUT.PDF"))
                    os.remove(os.path.join(work, "OUT.PDF"))
                results[(size, name)] = (best, peak)
            best_pdf = best_draw = None
            peak_pdf = peak_draw = peak_tt = 0
            best_tt = None
            for _ in range(repeat):
                total = 0.0
                for name, command, _, _ in pdf_steps:
                    seconds, kib, status, console = measure(command, work)
                    if status != 0:
                        failures.append("%s at %d MB: status %d\n%s" % (name, size, status,
                                                                        console[-2000:]))
                    total += seconds
                    peak_pdf = max(peak_pdf, kib)
                    if name == "pcl2pdf":
                        best_draw = seconds if best_draw is None else min(best_draw, seconds)
                        peak_draw = max(peak_draw, kib)
                    else:
                        found = re.search(r"On (\d+) Sheet", console)
                        sides[size] = int(found.group(1)) if found else 0
                best_pdf = total if best_pdf is None else min(best_pdf, total)
                seconds, kib, status, console = measure(
                    [texttopdf, "1", "u", "t", "1", "landscape columns=2"], work,
                    os.path.join(work, "TT.PDF"), listing)
                if status != 0:
                    failures.append("texttopdf at %d MB: status %d\n%s" % (size, status,
                                                                           console[-2000:]))
                best_tt = seconds if best_tt is None else min(best_tt, seconds)
                peak_tt = max(peak_tt, kib)
                pdf_bytes[(size, "FOLIAN + pcl2pdf")] = os.path.getsize(
                    os.path.join(work, "OUT.PDF"))
                pdf_bytes[(size, "texttopdf")] = os.path.getsize(os.path.join(work, "TT.PDF"))
                for leftover in ("PDF.PCL", "OUT.PDF", "TT.PDF"):
                    path = os.path.join(work, leftover)
                    if os.path.exists(path):
                        os.remove(path)
            results[(size, "FOLIAN + pcl2pdf")] = (best_pdf, peak_pdf)
            results[(size, "pcl2pdf alone")] = (best_draw, peak_draw)
            results[(size, "texttopdf")] = (best_tt, peak_tt)
            if size <= ps2pdf_up_to:
                total, peak = 0.0, 0
                for command in (["enscript", "-2r", "-p", "OUT.PS", "LISTING.TXT"],
                                ["ps2pdf", "OUT.PS", "ENSCRIPT.PDF"]):
                    seconds, kib, status, console = measure(command, work)
                    if status != 0:
                        failures.append("%s at %d MB: status %d\n%s" % (
                            command[0], size, status, console[-2000:]))
                    total += seconds
                    peak = max(peak, kib)
                results[(size, "enscript + ps2pdf")] = (total, peak)
                pdf_bytes[(size, "enscript + ps2pdf")] = os.path.getsize(
                    os.path.join(work, "ENSCRIPT.PDF"))
                for leftover in ("OUT.PS", "ENSCRIPT.PDF"):
                    os.remove(os.path.join(work, leftover))
            os.remove(listing)
        # A one-line listing: the PDF is the fonts and the document's frame.
        with open(os.path.join(work, "ONE.TXT"), "wb") as f:
            f.write(b"int main(void) { return 0; }\r\n")
        for command in ([folian, "/C2", "/OONE.PCL", "ONE.TXT"], [pcl2pdf, "ONE.PCL", "ONE.PDF"],
                        ["enscript", "-2r", "-p", "ONE.PS", "ONE.TXT"],
                        ["ps2pdf", "ONE.PS", "ONEENSCRIPT.PDF"]):
            seconds, kib, status, console = measure(command, work)
            if status != 0:
                failures.append("%s of one line: status %d\n%s" % (command[0], status,
                                                                    console[-2000:]))
        one_line = {"FOLIAN + pcl2pdf": os.path.getsize(os.path.join(work, "ONE.PDF")),
                    "enscript + ps2pdf": os.path.getsize(os.path.join(work, "ONEENSCRIPT.PDF"))}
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
    print("| input | to PDF | wall s | MB/s | peak MiB | PDF MB | /texttopdf |")
    print("|---|---|---|---|---|---|---|")
    for size in sizes:
        t_time = results[(size, "texttopdf")][0]
        for name in ("FOLIAN + pcl2pdf", "pcl2pdf alone", "FOLIAN /OOUT.PDF",
                     "baseline /OOUT.PDF", "texttopdf", "enscript + ps2pdf"):
            if (size, name) not in results:
                continue
            seconds, kib = results[(size, name)]
            ratio = "%.2f" % (seconds / t_time) if name != "texttopdf" else ""
            made = pdf_bytes.get((size, name))
            print("| %d MB | %s | %.3f | %.0f | %.2f | %s | %s |" % (
                size, name, seconds, size / seconds, kib / 1024.0,
                "%.2f" % (made / 1e6) if made else "", ratio))
    print("| one line | FOLIAN + pcl2pdf | | | | %.4f | |" % (one_line["FOLIAN + pcl2pdf"] / 1e6))
    print("| one line | enscript + ps2pdf | | | | %.4f | |" % (one_line["enscript + ps2pdf"] / 1e6))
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
    for size in sizes:
        p_time = results[(size, "FOLIAN + pcl2pdf")][0]
        t_time = results[(size, "texttopdf")][0]
        peak = results[(size, "pcl2pdf alone")][1] / 1024.0
        print("%d MB to PDF: FOLIAN + pcl2pdf at least 4x faster than texttopdf: %s (%.2fx its "
              "time); pcl2pdf peak under 64 MiB: %s (%.1f MiB, %d sides)"
              % (size, "yes" if p_time <= 0.25 * t_time else "NO", p_time / t_time,
                 "yes" if peak < 64 else "NO", peak, sides.get(size, 0)))
        if (size, "enscript + ps2pdf") in pdf_bytes:
            ours, theirs = pdf_bytes[(size, "FOLIAN + pcl2pdf")], pdf_bytes[(size, "enscript + ps2pdf")]
            print("%d MB to PDF: no larger than enscript -2r | ps2pdf: %s (%.2f MB against %.2f MB)"
                  % (size, "yes" if ours <= theirs else "NO", ours / 1e6, theirs / 1e6))
    print("One-line listing's PDF at most 12 KB: %s (%.1f KB; enscript -2r | ps2pdf %.1f KB)"
          % ("yes" if one_line["FOLIAN + pcl2pdf"] <= 12 * 1024 else "NO",
             one_line["FOLIAN + pcl2pdf"] / 1024.0, one_line["enscript + ps2pdf"] / 1024.0))
    if len(sizes) > 1:
        small, large = min(sizes), max(sizes)
        more_sides = sides.get(large, 0) - sides.get(small, 0)
        growth = (results[(large, "pcl2pdf alone")][1] - results[(small, "pcl2pdf alone")][1])
        per_side = growth * 1024.0 / more_sides if more_sides > 0 else 0.0
        print("pcl2pdf peak growth from %d to %d MB at most the PDF's index (64 bytes a side): "
              "%s (%.2f MiB for %d more sides, %.0f bytes a side)"
              % (small, large, "yes" if per_side <= 64 else "NO", growth / 1024.0, more_sides,
                 per_side))
    direct_peaks = [results[(size, "FOLIAN /OOUT.PDF")][1] for size in sizes]
    print("FOLIAN /OOUT.PDF peak memory the same within 1 MiB over %s MB: %s (%s MiB)"
          % (" and ".join(str(s) for s in sizes),
             "yes" if (max(direct_peaks) - min(direct_peaks)) / 1024.0 <= 1.0 else "NO",
             ", ".join("%.1f" % (p / 1024.0) for p in direct_peaks)))
    if os.environ.get("BENCH_BASELINE"):
        for size in sizes:
            now = results[(size, "FOLIAN /OOUT.PDF")][0]
            before = results[(size, "baseline /OOUT.PDF")][0]
            print("%d MB: FOLIAN /OOUT.PDF no slower than the baseline's: %s (%.2fx)"
                  % (size, "yes" if now <= before * 1.05 else "NO", now / before))
    for failure in failures:
        print("FAILED RUN: " + failure)
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
