#!/usr/bin/env python3
"""Writes a deterministic, source-code-like listing of an exact size.

Usage: make_listing.py SIZE_IN_BYTES OUTPUT

The text looks like a C program: functions, tab indentation, comments,
blank lines, and now and then a long line (a string table, a long
expression) of 150 to 600 characters. Lines end in CR LF, as the DOS text
files FOLIAN prints do. The same size always gives the same bytes.
"""

import random
import sys

BLOCK_LINES = 40000  # about 1.5 MB of distinct text, then repeated with new names


def make_block(rng):
    words = ["count", "index", "buffer", "length", "state", "column", "page", "line",
             "width", "offset", "result", "handle", "value", "entry", "table", "limit"]
    types = ["int", "long", "char *", "unsigned", "size_t", "struct node *", "double"]
    lines = []
    function = 0
    while len(lines) < BLOCK_LINES:
        function += 1
        name = "%s_%s_@@%d" % (rng.choice(words), rng.choice(words), function)
        lines.append("/* %s: %s the %s of the %s. */" % (
            name, rng.choice(["updates", "returns", "checks", "resets"]),
            rng.choice(words), rng.choice(words)))
        args = ", ".join("%s %s" % (rng.choice(types), rng.choice(words))
                         for _ in range(rng.randint(0, 4)))
        lines.append("static %s %s(%s)" % (rng.choice(types), name, args or "void"))
        lines.append("{")
        depth = 1
        for _ in range(rng.randint(5, 40)):
            r = rng.random()
            indent = "\t" * depth
            if r < 0.02:
                # A long line: a table of strings or a long expression.
                parts = []
                while sum(len(p) for p in parts) < rng.randint(150, 600):
                    parts.append('"%s %s"' % (rng.choice(words), rng.choice(words)))
                lines.append(indent + "static const char *names[] = { " + ", ".join(parts) + " };")
            elif r < 0.10:
                lines.append("")
            elif r < 0.18 and depth < 5:
                lines.append(indent + "if (%s > %d) {" % (rng.choice(words), rng.randint(0, 999)))
                depth += 1
            elif r < 0.26 and depth > 1:
                depth -= 1
                lines.append("\t" * depth + "}")
            elif r < 0.34:
                lines.append(indent + "/* %s %s */" % (rng.choice(words), rng.choice(words)))
            else:
                lines.append(indent + "%s = %s(%s, %d);\t/* %s */" % (
                    rng.choice(words), rng.choice(words), rng.choice(words),
                    rng.randint(0, 65535), rng.choice(words)))
        while depth > 1:
            depth -= 1
            lines.append("\t" * depth + "}")
        lines.append("\treturn 0;")
        lines.append("}")
        lines.append("")
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_listing.py SIZE_IN_BYTES OUTPUT")
    size = int(sys.argv[1])
    block = make_block(random.Random(1990))
    written = 0
    copy = 0
    with open(sys.argv[2], "wb") as out:
        while written < size:
            # Each repetition gets names of its own, same length.
            piece = block.replace(b"@@", b"%02d" % (copy % 100))
            piece = piece[: size - written]
            out.write(piece)
            written += len(piece)
            copy += 1
        if size >= 2:
            # End on a whole line.
            out.seek(size - 2)
            out.write(b"\r\n")


if __name__ == "__main__":
    main()
