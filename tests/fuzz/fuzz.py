#!/usr/bin/env python3
"""Fuzzes every program in every mode with AFL++, all at once, then checks what the fuzzer
kept.

    python3 tests/fuzz/fuzz.py SECONDS   [--plain build/default] [--fuzz build/fuzz]

The plain build's test suites are run once, side by side, to collect their inputs as
seeds; the fuzz build holds the programs instrumented for AFL++ and built with both
sanitizers. Each program is fuzzed in each mode of check.MODES (plainly, with --trace, with --trace-html),
a fuzzer per program and mode, and fed through standard input, a fresh process per input.
Afterwards every input that AFL++ kept, and each crash and hang it found, is replayed by
check.py in the same mode. Whatever fails is copied to FUZZ/findings/PROGRAM-MODE/ and reported with
the command that replays it, one line for each program in each mode. The exit status is 1
if anything was found.
"""

import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys

import check

AFL_ENVIRONMENT = {
    "AFL_NO_UI": "1",  # a line of progress now and then, not a screen: no terminal is needed
    "AFL_SKIP_CPUFREQ": "1",
    "AFL_NO_AFFINITY": "1",  # the programs run side by side; the system spreads them
    "AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES": "1",  # core dumps may go to a handler here
    # A sanitizer report must end the run by a signal, which AFL++ counts as a crash.
    "ASAN_OPTIONS": "abort_on_error=1:symbolize=0:detect_leaks=0",
    "UBSAN_OPTIONS": "halt_on_error=1:abort_on_error=1:symbolize=0",
}
EXEC_LIMIT_MS = "1000"  # a run longer than this is a hang: each takes a few milliseconds
SHOWN = 5  # findings written out per program; the rest are only saved


def collect_seeds(plain, seeds):
    """Runs every program's test suite, all side by side, each saving every input it types
    into `seeds`; gives each program's folder there."""
    suites = []
    for program in check.PROGRAMS:
        suite = os.path.join(plain, "bin", program + "_test")
        # Every cut of every input would only repeat what the table holds.
        suites.append(subprocess.Popen([suite, "--gtest_filter=-*.every_cut_ends/*"], stdout=subprocess.DEVNULL,
                                       env=dict(os.environ, FUZZ_SEED_DIR=seeds)))
    for suite in suites:
        suite.wait()
    folders = {}
    for program in check.PROGRAMS:
        folder = os.path.join(seeds, program)
        os.makedirs(folder, exist_ok=True)
        if not os.listdir(folder):  # a suite still to be written: start from one line
            with open(os.path.join(folder, "line"), "wb") as seed:
                seed.write(b"1\n")
        folders[program] = folder
    return folders


def stats(output):
    """The fuzzer_stats of one finished run, as a dict; empty if AFL++ wrote none."""
    try:
        with open(os.path.join(output, "default", "fuzzer_stats")) as file:
            pairs = (line.split(":", 1) for line in file.read().splitlines())
            return {key.strip(): value.strip() for key, value in pairs}
    except OSError:
        return {}


def inputs_to_check(output):
    """(kind, path) of each input to replay: AFL++'s crashes and hangs, and its queue, whose
    inputs become findings of the kind "check" if check.py finds fault with them."""
    for kind, folder in (("crash", "crashes"), ("hang", "hangs"), ("check", "queue")):
        where = os.path.join(output, "default", folder)
        for name in sorted(os.listdir(where)) if os.path.isdir(where) else []:
            if name.startswith("id:"):
                yield kind, os.path.join(where, name)


def start_fuzzer(program, mode, seeds, output, fuzz):
    """Starts AFL++ on the fuzz build's `program` in `mode`, for as long as -V says, in the
    background. A mode's output file lies beside the fuzzer's own output."""
    os.makedirs(output)
    command = ["afl-fuzz", "-i", seeds, "-o", output, "-m", "none", "-t", EXEC_LIMIT_MS,
               "-V", str(fuzz.seconds), "--", os.path.join(fuzz.build, "bin", program)]
    command += check.options_for(mode, os.path.join(output, "mode-output"))
    with open(output + ".log", "wb") as log:
        return subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                env=dict(os.environ, **AFL_ENVIRONMENT))


def findings_of(program, mode, output, fuzz):
    """(kind, path, problems) of every input that AFL++ or check.py finds fault with."""
    findings = []
    for kind, path in inputs_to_check(output):
        with open(path, "rb") as file:
            found = check.problems(program, os.path.join(fuzz.build, "bin", program), file.read(), mode)
        if found or kind in ("crash", "hang"):
            findings.append((kind, path, found))
    return findings


LINE = "%-9s %-6s %11s %8s  %s"  # program, mode, executions, seconds, found


def report(program, mode, numbers, findings, fuzz):
    """One line for the program in the mode, then each finding saved for replay, with the
    command."""
    print(LINE % (program, mode.name, numbers.get("execs_done", "?"), numbers.get("run_time", "?"),
                  len(findings) or "nothing"), flush=True)
    folder = os.path.join(fuzz.build, "findings", program + "-" + mode.name)
    bin_option = "" if fuzz.build == "build/fuzz" else " --bin " + os.path.join(fuzz.build, "bin")
    bin_option += "" if mode == check.MODES[0] else " --mode " + mode.name
    for number, (kind, path, found) in enumerate(findings):
        saved = os.path.join(folder, "%s-%03d" % (kind, number))
        os.makedirs(folder, exist_ok=True)
        shutil.copyfile(path, saved)
        if number < SHOWN:
            summaries = [problem.splitlines()[0] for problem in found] or ["ends well when replayed"]
            print("  %s %s\n    %s" % (kind, saved, "\n    ".join(summaries)))
            print("    replay: python3 tests/fuzz/check.py %s%s %s" % (program, bin_option, saved))
    if len(findings) > SHOWN:
        print("  and %d more in %s" % (len(findings) - SHOWN, folder))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("seconds", type=int, help="how long each program is fuzzed")
    parser.add_argument("--plain", default="build/default", help="the build with the test suites")
    parser.add_argument("--fuzz", dest="build", default="build/fuzz", help="the build for AFL++")
    fuzz = parser.parse_args()
    for folder in ("seeds", "afl", "findings"):
        shutil.rmtree(os.path.join(fuzz.build, folder), ignore_errors=True)

    seeds = collect_seeds(fuzz.plain, os.path.join(fuzz.build, "seeds"))
    runs = []
    for program in check.PROGRAMS:
        for mode in check.MODES:
            output = os.path.join(fuzz.build, "afl", program + "-" + mode.name)
            runs.append((program, mode, output, start_fuzzer(program, mode, seeds[program], output, fuzz)))
    print("fuzzing %d programs in %d modes for %d seconds each, side by side"
          % (len(check.PROGRAMS), len(check.MODES), fuzz.seconds))
    print(LINE % ("program", "mode", "executions", "seconds", "found"), flush=True)

    # Each fuzzer's inputs are replayed as soon as it has finished, on every core; the
    # reports come in the order of the runs.
    def replayed(run):
        program, mode, output, fuzzer = run
        fuzzer.wait()
        numbers = stats(output)
        if fuzzer.returncode != 0 or not numbers:
            return numbers, None
        return numbers, findings_of(program, mode, output, fuzz)

    found_any = False
    executions = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(os.sched_getaffinity(0))) as pool:
        for (program, mode, output, _), (numbers, findings) in zip(runs, pool.map(replayed, runs)):
            if findings is None:
                print("%-9s %-6s afl-fuzz failed: see %s.log" % (program, mode.name, output))
                found_any = True
                continue
            report(program, mode, numbers, findings, fuzz)
            found_any = found_any or bool(findings)
            executions += int(numbers.get("execs_done", "0"))
    if not found_any:
        print("fuzz: %d fuzzers, %d executions, nothing found" % (len(runs), executions))
    sys.exit(1 if found_any else 0)


if __name__ == "__main__":
    main()
