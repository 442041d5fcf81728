#!/usr/bin/env python3
"""Writes a program's source for the playground's build, with each call of a TRACE macro
on the line where it starts.

    one_line_traces.py SOURCE OUTPUT

The trace takes a step's line from __LINE__ in its macros. In a call that spans lines,
g++ gives the line the call starts on and clang, which compiles the playground, the line
it ends on; the record must name the native build's lines. So each such call is joined
onto its first line, and a #line directive after it gives the lines that follow their own
numbers again, as does one before it, with the source's own path, for __FILE__. Nothing
else changes: the macros turn their arguments into text with every run of blanks as one
blank, so the joined call reads as the split one did.
"""

import re
import sys

CALL = re.compile(r"^\s*TRACE[A-Z_]*\(")


def depth_change(line):
    """How far the line opens parentheses, strings, characters and comments aside."""
    change = 0
    quote = None
    k = 0
    while k < len(line):
        c = line[k]
        if quote:
            if c == "\\":
                k += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        elif line.startswith("//", k):
            break
        elif c == "(":
            change += 1
        elif c == ")":
            change -= 1
        k += 1
    return change


def main():
    source, output = sys.argv[1:3]
    with open(source, encoding="latin-1") as read:
        lines = read.read().split("\n")
    place = '"%s"' % source.replace("\\", "\\\\").replace('"', '\\"')
    written = ["#line 1 " + place]
    k = 0
    while k < len(lines):
        line = lines[k]
        depth = depth_change(line) if CALL.match(line) else 0
        end = k
        while depth > 0 and end + 1 < len(lines):
            end += 1
            depth += depth_change(lines[end])
            line += " " + lines[end].strip()
        if end > k:
            written += ["#line %d %s" % (k + 1, place), line, "#line %d %s" % (end + 2, place)]
        else:
            written.append(line)
        k = end + 1
    with open(output, "w", encoding="latin-1") as out:
        out.write("\n".join(written))


if __name__ == "__main__":
    main()
