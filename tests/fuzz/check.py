#!/usr/bin/env python3
"""Replays inputs against the programs and checks how each run ends.

    python3 tests/fuzz/check.py PROGRAM FILE...   [--mode MODE, default plain]
                                                  [--bin DIR, default build/fuzz/bin]

A run passes when the program ends within the time limit, with no sanitizer report and
with the status it owes: 0, or 1 with a one-line message when an adder's input ended
before both numbers were entered. For numchain and numring the whole text written must
also be what the independent model of tools/programs.py works out, the sum done in
decimal arithmetic.

Each program is run in every mode of MODES: plainly, and with each option that writes
what the program does to an output of its own, which goes to a file. A run in such a
mode must also write to standard output, and end with, exactly what the plain run does,
and its own output must hold no control character that could drive a terminal. The page
of --trace-html must also stay under 2 MB, and the record it embeds must be JSON that
nothing in the input has cut short.
"""

import argparse
import collections
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from programs import PROGRAMS, expected  # noqa: E402  (the folder above goes on the path first)

TIME_LIMIT = 10  # seconds; every program answers any input the fuzzer makes in far less

# One row a mode: its name, the options it adds, and where its own output goes, "stderr"
# or a file that the options name as {file}; None for the plain run, which has none.
# Under AFL++ a run's standard error goes to /dev/null; replayed here, to a file.
Mode = collections.namedtuple("Mode", "name options output")
MODES = (
    Mode("plain", (), None),
    Mode("trace", ("--trace",), "stderr"),
    Mode("page", ("--trace-html={file}",), "file"),
)
MODE_NAMES = tuple(mode.name for mode in MODES)
SANITIZER_ENVIRONMENT = {"ASAN_OPTIONS": "detect_leaks=0", "UBSAN_OPTIONS": "halt_on_error=1:print_stacktrace=1"}


def mode_named(name):
    return next(mode for mode in MODES if mode.name == name)


def options_for(mode, file):
    """The mode's options, its output going to `file`."""
    return [option.replace("{file}", file) for option in mode.options]


def run(binary, typed, mode):
    """(status or None after the time limit, standard output, standard error, the mode's own
    output) of one run of `binary` on `typed` in `mode`."""
    with tempfile.TemporaryDirectory() as scratch:
        own = os.path.join(scratch, "output")
        env = dict(os.environ, **SANITIZER_ENVIRONMENT)
        with open(os.path.join(scratch, "stderr"), "w+b") as err:
            try:
                done = subprocess.run([binary] + options_for(mode, own), input=typed, stdout=subprocess.PIPE,
                                      stderr=err, timeout=TIME_LIMIT, env=env)
            except subprocess.TimeoutExpired:
                return None, b"", b"", b""
            err.seek(0)
            stderr = err.read()
        if mode.output == "stderr":
            return done.returncode, done.stdout, stderr, stderr
        written = b""
        if mode.output is not None and os.path.exists(own):
            with open(own, "rb") as file:
                written = file.read()
        return done.returncode, done.stdout, stderr, written


def sanitizer_report(*texts):
    """The first line of a sanitizer report in the texts, and the text it is in; or None."""
    for text in texts:
        report = text.decode(errors="replace")
        first = next((line for line in report.splitlines() if "Sanitizer" in line or "runtime error:" in line), None)
        if first:
            return "sanitizer report: %s\n%s" % (first, report)
    return None


def differs(what, actual, wanted):
    """A problem line if `actual` is not `wanted`, showing where they part; else None."""
    if actual == wanted:
        return None
    at = next((k for k, (x, y) in enumerate(zip(actual, wanted)) if x != y), min(len(actual), len(wanted)))
    return "%s %r at byte %d, expected %r" % (what, actual[at : at + 60], at, wanted[at : at + 60])


def problems(program, binary, typed, mode=MODES[0]):
    """What is wrong with the run of `binary` (the program `program`) on `typed` in `mode`,
    one problem a string, its first line a summary; [] if nothing."""
    status_run, out, err, own = run(binary, typed, mode)
    if status_run is None:
        return ["still running after %d seconds" % TIME_LIMIT]
    report = sanitizer_report(err, own)
    if report:
        return [report]  # the status and message follow from it
    status, written = expected(program, typed)
    found = []
    if status_run != status:
        found.append("exit status %d, expected %d" % (status_run, status))
    message = re.escape(program.encode()) + rb": [^\n]*\n"
    if mode.output == "stderr":  # the mode's output, then the message that the status owes
        last_line = err[err.rfind(b"\n", 0, len(err) - 1) + 1 :]
        if (re.fullmatch(message, last_line) is not None) != bool(status):
            found.append("standard error ends %r" % err[-300:])
    elif not re.fullmatch(message if status else b"", err):
        found.append("standard error holds %r" % err[-300:])
    if written is not None:
        found.append(differs("wrote", out, written))
    if mode.output is not None:
        plain_status, plain_out, _, _ = run(binary, typed, MODES[0])
        if plain_status != status_run:
            found.append("exit status %s, %s without %s" % (status_run, plain_status, " ".join(mode.options)))
        found.append(differs("wrote", out, plain_out))
        control = re.search(rb"[\x00-\x09\x0b-\x1f\x7f]", own)
        if control:
            around = own[max(0, control.start() - 40) : control.end() + 40]
            found.append("a control character in the %s output: %r" % (mode.name, around))
    if mode.name == "page":
        found += page_problems(own)
    return [problem for problem in found if problem]


PAGE_LIMIT = 2 << 20  # bytes: any input gives a page under 2 MB
RECORD = re.compile(rb'<script type="application/json" id="trace-data">(.*?)</script>', re.S)


def page_problems(page):
    """What is wrong with a page of --trace-html: its size, and the record it embeds, which
    must end where its element does: an input such as </script> must not end it early."""
    if len(page) >= PAGE_LIMIT:
        return ["a page of %d bytes, not under %d" % (len(page), PAGE_LIMIT)]
    found = RECORD.search(page)
    if found is None:
        return ["the page holds no record"]
    try:
        record = json.loads(found.group(1))
    except ValueError as error:
        return ["the page's record is not JSON: %s" % error]
    if not isinstance(record.get("steps"), list):
        return ["the page's record has no steps"]
    return []


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", choices=PROGRAMS)
    parser.add_argument("files", nargs="+")
    parser.add_argument("--mode", choices=MODE_NAMES, default=MODES[0].name)
    parser.add_argument("--bin", default=os.path.join(os.path.dirname(__file__), "../../build/fuzz/bin"))
    args = parser.parse_args()
    failed = False
    for name in args.files:
        with open(name, "rb") as file:
            found = problems(args.program, os.path.join(args.bin, args.program), file.read(), mode_named(args.mode))
        print("%s: %s" % (name, "\n  ".join(found) if found else "ok"))
        failed = failed or bool(found)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
