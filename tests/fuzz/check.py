#!/usr/bin/env python3
"""Replays inputs against the programs and checks how each run ends.

    python3 tests/fuzz/check.py PROGRAM FILE...   [--bin DIR, default build/fuzz/bin]

A run passes when the program ends within the time limit, with no sanitizer report and
with the status it owes: 0, or 1 with a one-line message when an adder's input ended
before both numbers were entered. For numchain and numring the whole text written must
also be what this file works out on its own, the sum done in decimal arithmetic.
"""

import argparse
import decimal
import os
import re
import subprocess
import sys

TIME_LIMIT = 10  # seconds; every program answers any input the fuzzer makes in far less
ADDERS = ("numchain", "numring")
PROGRAMS = ADDERS + ("rpnsplit", "pntoalg", "rpntoalg", "flatrpn", "algtopn", "algtorpn")

# Sums of numbers of a million digits, exactly.
exact = decimal.Context(prec=decimal.MAX_PREC, Emax=decimal.MAX_EMAX)


def add(a, b):
    """a + b for two strings of digits; an empty string is zero."""
    return str(exact.add(decimal.Decimal(a or "0"), decimal.Decimal(b or "0")))


def numchain(typed):
    """(status, text written) of numchain on `typed`."""
    lines = typed.split(b"\n")
    if lines[-1] == b"":
        lines.pop()  # what follows the last line end is a line only if it holds something
    lines.reverse()
    written = b""
    numbers = []
    for prompt in (b"\n  please enter number(A): ", b"\n  please enter number(B): "):
        while True:
            written += prompt
            if not lines:
                return 1, written
            line = lines.pop()
            if line.endswith(b"\r"):
                line = line[:-1]
            if re.fullmatch(rb"[0-9]*", line):
                numbers.append(line.decode())
                break
            written += b"\n  number is illegal.enter again."
    a, b = numbers
    # The sum is shown in groups of three digits, one per group of the longer number and one
    # more for a carry out of it; all but the most significant group keep their zeros.
    groups = max(-(-len(a) // 3), -(-len(b) // 3))
    total = add(a, b)
    if len(total) > 3 * groups and total != "0":
        groups += 1
    digits = total.zfill(3 * groups)
    top, rest = int(digits[:3] or "0"), digits[3:]
    written += b"\n  A+B= " + ((str(top) if top else "") + rest or "0").encode() + b"\n"
    if a:
        written += b"  **%d--" % int(a[: (len(a) - 1) % 3 + 1])
    return 0, written


def block_value(word):
    """The value of an entry that numring takes: -1 to end a number, or a block 0 to 999.
    None for any other word."""
    if not re.fullmatch(rb"[+-]?[0-9]+", word):
        return None
    value = decimal.Decimal(word.decode())  # exact, however many digits
    return int(value) if -1 <= value <= 999 else None


def numring(typed):
    """(status, text written) of numring on `typed`."""
    words = typed.split()  # at blanks, tabs, line ends, \v, \f and \r, as operator>> does
    words.reverse()
    written = b""
    numbers = []
    for label in (b"\n  enter first number(-1) to End:\n", b"\n  enter second number(-1) to End:\n"):
        written += label
        blocks = []
        while True:
            written += b"\n  one block(3 digit):"
            if not words:
                return 1, written
            value = block_value(words.pop())
            if value is None:
                written += b"block is illegal.enter again."
            elif value == -1:
                break
            else:
                blocks.append("%03d" % value)
        numbers.append(blocks)
    # Every block of the sum shows three digits: one per block of the longer number, and
    # one more for a carry out of it.
    width = 3 * max(len(numbers[0]), len(numbers[1]))
    total = add("".join(numbers[0]), "".join(numbers[1]))
    if len(total) > width and total != "0":
        width += 3
    return 0, written + b"\n  sum of two number is : " + (total.zfill(width).encode() if width else b"")


def problems(program, binary, typed):
    """What is wrong with the run of `binary` (the program `program`) on `typed`, one problem
    a string, its first line a summary; [] if nothing."""
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0", UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1")
    try:
        run = subprocess.run([binary], input=typed, capture_output=True, timeout=TIME_LIMIT, env=env)
    except subprocess.TimeoutExpired:
        return ["still running after %d seconds" % TIME_LIMIT]
    status, written = {"numchain": numchain, "numring": numring}.get(program, lambda _: (0, None))(typed)
    report = run.stderr.decode(errors="replace")
    first = next((line for line in report.splitlines() if "Sanitizer" in line or "runtime error:" in line), None)
    if first:
        return ["sanitizer report: %s\n%s" % (first, report)]  # the status and message follow from it
    found = []
    if run.returncode != status:
        found.append("exit status %d, expected %d" % (run.returncode, status))
    message = re.escape(program.encode()) + rb": [^\n]*\n"
    if not re.fullmatch(message if status else b"", run.stderr):
        found.append("standard error holds %r" % run.stderr[:300])
    if written is not None and run.stdout != written:
        at = next((k for k, (x, y) in enumerate(zip(run.stdout, written)) if x != y), min(len(run.stdout), len(written)))
        found.append("wrote %r at byte %d, expected %r" % (run.stdout[at : at + 60], at, written[at : at + 60]))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", choices=PROGRAMS)
    parser.add_argument("files", nargs="+")
    parser.add_argument("--bin", default=os.path.join(os.path.dirname(__file__), "../../build/fuzz/bin"))
    args = parser.parse_args()
    failed = False
    for name in args.files:
        with open(name, "rb") as file:
            found = problems(args.program, os.path.join(args.bin, args.program), file.read())
        print("%s: %s" % (name, "\n  ".join(found) if found else "ok"))
        failed = failed or bool(found)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
