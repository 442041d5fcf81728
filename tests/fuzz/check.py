#!/usr/bin/env python3
"""Replays inputs against the programs and checks how each run ends.

    python3 tests/fuzz/check.py PROGRAM FILE...   [--bin DIR, default build/fuzz/bin]

A run passes when the program ends within the time limit, with no sanitizer report and
with the status it owes: 0, or 1 with a one-line message when an adder's input ended
before both numbers were entered. For numchain and numring the whole text written must
also be what the independent model of tools/programs.py works out, the sum done in
decimal arithmetic.
"""

import argparse
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from programs import PROGRAMS, expected  # noqa: E402  (the folder above goes on the path first)

TIME_LIMIT = 10  # seconds; every program answers any input the fuzzer makes in far less


def problems(program, binary, typed):
    """What is wrong with the run of `binary` (the program `program`) on `typed`, one problem
    a string, its first line a summary; [] if nothing."""
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0", UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1")
    try:
        run = subprocess.run([binary], input=typed, capture_output=True, timeout=TIME_LIMIT, env=env)
    except subprocess.TimeoutExpired:
        return ["still running after %d seconds" % TIME_LIMIT]
    status, written = expected(program, typed)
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
