#!/usr/bin/env python3
"""Times the two adders on random numbers of millions of digits and checks every sum.

numchain takes two numbers of 10^6 and of 10^7 digits, beside bc at 10^6 digits; numring
takes two numbers of 10^5 and of 10^6 blocks. Each run is checked, every byte and the status,
against the model of tools/programs.py, which adds in Python's decimal arithmetic. Wall time
is the best of five runs; peak memory is the child's largest resident set, as GNU time
reports it.

The trace is measured against the untraced run, as the median of paired runs taken in turn:
--trace must leave standard output and the status as they are, write a few hundred lines,
and take at most 1.5 times the time for numchain (at 10^6 and 10^7 digits) and twice for
numring (at 10^6 blocks), and at most 1.1 times the peak memory; --trace-json and
--trace-html at most 0.1 above --trace, the page under 1 MB. Where valgrind is installed,
its instruction counts at 10^5 must stay within 2.5 times the untraced run's, which no busy
machine can blur. Last, numring --trace refuses 10^5 blocks, each with a key wait that a
pipe skips: its time must stay linear, at most twice the untraced run's.

Beside the programs stand flat array adders (bench/flat_numchain.cpp and flat_numring.cpp):
the same dialogue in a pipe with plain arrays in place of the lists, the floor of any adder.
Each adder's time is given as a ratio to its floor, the median over paired runs taken in
turn, so that a busy machine slows both alike. Every target is asserted: the bench ends with
status 1 when one is missed. Usage: tools/bench.py [program folder], by default
build/default/bin; the floors are in the folder bench beside it.
"""

import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import programs

BIN = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "build", "default", "bin")
FLOORS = os.path.join(BIN, "..", "bench")
RUNS = 5
PAIRS = 11
GNU_TIME = "/usr/bin/time"
misses = 0  # the targets missed so far


def random_number(rng, digits):
    return str(rng.randrange(1, 10)) + "".join(rng.choices("0123456789", k=digits - 1))


def run(command, input_path, env=None):
    """Runs command once with input_path as standard input; gives (seconds, status, output,
    stderr)."""
    with open(input_path, "rb") as stdin, tempfile.TemporaryFile() as stdout, \
            tempfile.TemporaryFile() as stderr:
        start = time.perf_counter()
        status = subprocess.call(command, stdin=stdin, stdout=stdout, stderr=stderr, env=env)
        seconds = time.perf_counter() - start
        stdout.seek(0)
        stderr.seek(0)
        return seconds, status, stdout.read(), stderr.read()


def measure(command, input_path, env=None):
    """Gives (best seconds of RUNS runs, peak KB, status, output, errors) of command on
    input_path.

    The peak memory comes from one more run under GNU time: a child started from this
    script itself would count the script's own memory, copied into it before the exec.
    """
    timed = [run(command, input_path, env) for _ in range(RUNS)]
    _, _, _, report = run([GNU_TIME, "-f", "%M"] + command, input_path, env)
    _, status, out, err = timed[0]
    return min(seconds for seconds, _, _, _ in timed), int(report.split()[-1]), status, out, err


def check(label, run_result, expected):
    """Stops the bench unless the run, (status, output), is what was expected."""
    status, written = run_result
    if status != expected[0]:
        sys.exit(f"{label}: exit status {status}, expected {expected[0]}")
    if written != expected[1]:
        sys.exit(f"{label}: wrong output ({len(written)} bytes written, {len(expected[1])} expected)")


def seconds_to_null(command, input_path):
    """The wall time of one run of command on input_path, its output thrown away."""
    with open(input_path, "rb") as stdin:
        start = time.perf_counter()
        subprocess.call(command, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return time.perf_counter() - start


def against_floor(program, path, expected):
    """The median over PAIRS paired runs of program's time over its flat floor's on path,
    the two run in turn. The floor must write what the program writes."""
    floor = os.path.join(FLOORS, "flat_" + program)
    _, status, out, _ = run([floor], path)
    check(f"flat_{program}", (status, out), expected)
    ratios = []
    for _ in range(PAIRS):
        ours = seconds_to_null([os.path.join(BIN, program)], path)
        ratios.append(ours / seconds_to_null([floor], path))
    return statistics.median(ratios)


def print_floor(label, ratio, target):
    print(f"  {label:18}{ratio:9.2f} times its flat floor (target at most {target}: {verdict(ratio <= target)})")


def bench_numchain(rng, digits, folder):
    a, b = random_number(rng, digits), random_number(rng, digits)
    typed = f"{a}\n{b}\n".encode()
    path = os.path.join(folder, f"numchain-{digits}")
    with open(path, "wb") as f:
        f.write(typed)
    seconds, kb, status, out, _ = measure([os.path.join(BIN, "numchain")], path)
    check(f"numchain at {digits} digits", (status, out), programs.numchain(typed))
    return a, b, seconds, kb, path, programs.numchain(typed)


def bench_bc(a, b, folder):
    path = os.path.join(folder, "bc")
    with open(path, "w") as f:
        f.write(f"{a}+{b}\n")
    env = dict(os.environ, BC_LINE_LENGTH="0")
    seconds, kb, status, out, _ = measure(["bc", "-q"], path, env)
    check("bc", (status, out), (0, programs.add(a, b).encode() + b"\n"))
    return seconds, kb


def bench_numring(rng, blocks, folder):
    first = [rng.randrange(1, 1000)] + [rng.randrange(0, 1000) for _ in range(blocks - 1)]
    second = [rng.randrange(1, 1000)] + [rng.randrange(0, 1000) for _ in range(blocks - 1)]
    typed = "".join("\n".join(map(str, number)) + "\n-1\n" for number in (first, second)).encode()
    path = os.path.join(folder, f"numring-{blocks}")
    with open(path, "wb") as f:
        f.write(typed)
    seconds, kb, status, out, _ = measure([os.path.join(BIN, "numring")], path)
    check(f"numring at {blocks} blocks", (status, out), programs.numring(typed))
    return seconds, kb, path, programs.numring(typed)


def traced_against_plain(program, path, expected, option):
    """The median over PAIRS paired runs of program with `option` over program without it
    on path, the two run in turn; the option must leave the status and the output as they
    are. Gives (ratio, peak KB traced over peak KB plain, what the traced run wrote on
    standard error)."""
    command = [os.path.join(BIN, program)]
    _, plain_kb, _, _, _ = measure(command, path)
    _, traced_kb, status, out, err = measure(command + [option], path)
    check(f"{program} {option}", (status, out), expected)
    ratios = []
    for _ in range(PAIRS):
        plain = seconds_to_null(command, path)
        ratios.append(seconds_to_null(command + [option], path) / plain)
    return statistics.median(ratios), traced_kb / plain_kb, err


def bench_traces(program, path, expected, size, time_target):
    """Prints --trace, --trace-json and --trace-html of program on path against the plain run."""
    with tempfile.TemporaryDirectory() as folder:
        traced, memory, trace = traced_against_plain(program, path, expected, "--trace")
        lines = trace.count(b"\n")
        print(f"  --trace {size}: {traced:.2f} times the time (target at most {time_target}: "
              f"{verdict(traced <= time_target)}), {memory:.2f} times the memory (target at most 1.1: "
              f"{verdict(memory <= 1.1)}), {lines} lines (target a few hundred: {verdict(lines <= 500)})")
        for option in ("--trace-json", "--trace-html"):
            file = os.path.join(folder, "trace")
            ratio, _, _ = traced_against_plain(program, path, expected, f"{option}={file}")
            print(f"  {option} {size}: {ratio:.2f} times the time (target at most --trace's + 0.1, "
                  f"{traced + 0.1:.2f}: {verdict(ratio <= traced + 0.1)})", end="")
            if option == "--trace-html":
                page = os.path.getsize(file)
                print(f", a page of {page / 1024:.0f} KB (target under 1 MB: {verdict(page < 1 << 20)})", end="")
            print()


def instructions(command, path):
    """The instructions valgrind counts for the whole run of command on path."""
    with open(path, "rb") as stdin:
        report = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + command,
                                stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE).stderr
    return int(report.decode().split("Collected : ")[1].split()[0])


def bench_instructions(program, path):
    """Prints program --trace's instructions on path against the plain run's, where
    valgrind is installed."""
    if shutil.which("valgrind") is None:
        print("  instructions: valgrind is missing (tools/setup bench installs it)")
        return
    command = [os.path.join(BIN, program)]
    plain, traced = instructions(command, path), instructions(command + ["--trace"], path)
    print(f"  instructions at 10^5: {plain / 1e6:.1f} M untraced, {traced / 1e6:.1f} M with --trace, "
          f"{traced / plain:.2f} times (target at most 2.5: {verdict(traced / plain <= 2.5)})")


def bench_refusals(folder):
    """numring with 10^5 refused blocks, traced and not: (plain seconds, traced seconds, lines)."""
    path = os.path.join(folder, "numring-refused")
    with open(path, "wb") as f:
        f.write(b"x 1 " * 10**5 + b"-1\n2 -1\n")
    plain, _, status, out, _ = measure([os.path.join(BIN, "numring")], path)
    traced, _, traced_status, traced_out, trace = measure([os.path.join(BIN, "numring"), "--trace"], path)
    check("numring --trace, refused blocks", (traced_status, traced_out), (status, out))
    return plain, traced, trace.count(b"\n")


def verdict(ok):
    """'met' or 'MISSED'; a miss is counted, and makes the bench end with status 1."""
    global misses
    if not ok:
        misses += 1
    return "met" if ok else "MISSED"


def main():
    for tool in (GNU_TIME, "bc"):
        if shutil.which(tool) is None:
            sys.exit(f"bench: {tool} is missing (Debian packages time and bc)")
    rng = random.Random(20261222)
    with tempfile.TemporaryDirectory() as folder:
        print("numchain, two numbers of n digits each (best of 5)")
        a, b, t6, kb6, path6, expected6 = bench_numchain(rng, 10**6, folder)
        _, _, t7, kb7, path7, expected7 = bench_numchain(rng, 10**7, folder)
        tbc, kbbc = bench_bc(a, b, folder)
        print(f"  {'':18}{'time':>10}{'peak memory':>14}{'bytes/digit':>13}")
        print(f"  {'numchain 10^6':18}{t6:9.3f}s{kb6 / 1024:11.1f} MB{kb6 * 1024 / 10**6:13.1f}")
        print(f"  {'numchain 10^7':18}{t7:9.3f}s{kb7 / 1024:11.1f} MB{kb7 * 1024 / 10**7:13.1f}")
        print(f"  {'bc 10^6':18}{tbc:9.3f}s{kbbc / 1024:11.1f} MB{kbbc * 1024 / 10**6:13.1f}")
        print(f"  faster than bc at 10^6: {tbc / t6:.1f} times (target at least 20: {verdict(tbc / t6 >= 20)})")
        print(f"  growth from 10^6 to 10^7: {t7 / t6:.1f} times (target at most 12: {verdict(t7 / t6 <= 12)})")
        per_digit = kb7 * 1024 / 10**7
        print(f"  peak memory at 10^7: {per_digit:.1f} bytes a digit (target at most 20.9: "
              f"{verdict(per_digit <= 20.9)})")
        print(f"  memory growth from 10^6 to 10^7: {kb7 / kb6:.1f} times (target at most 10: "
              f"{verdict(kb7 / kb6 <= 10)})")
        print(f"numchain against flat_numchain (the median of {PAIRS} paired runs)")
        print_floor("numchain 10^6", against_floor("numchain", path6, expected6), 2.5)
        print_floor("numchain 10^7", against_floor("numchain", path7, expected7), 2.0)
        print(f"numchain traced against untraced (the median of {PAIRS} paired runs)")
        bench_traces("numchain", path6, expected6, "10^6", 1.5)
        bench_traces("numchain", path7, expected7, "10^7", 1.5)
        _, _, _, _, path5, _ = bench_numchain(rng, 10**5, folder)
        bench_instructions("numchain", path5)

        print("numring, two numbers of n blocks each (best of 5)")
        r5, rkb5, rpath5, _ = bench_numring(rng, 10**5, folder)
        r6, rkb6, rpath6, rexpected6 = bench_numring(rng, 10**6, folder)
        print(f"  {'':18}{'time':>10}{'peak memory':>14}{'bytes/block':>13}")
        print(f"  {'numring 10^5':18}{r5:9.3f}s{rkb5 / 1024:11.1f} MB{rkb5 * 1024 / 10**5:13.1f}")
        print(f"  {'numring 10^6':18}{r6:9.3f}s{rkb6 / 1024:11.1f} MB{rkb6 * 1024 / 10**6:13.1f}")
        print(f"  growth from 10^5 to 10^6: {r6 / r5:.1f} times (target at most 12: {verdict(r6 / r5 <= 12)})")
        per_block = rkb6 * 1024 / 10**6
        print(f"  peak memory at 10^6: {per_block:.1f} bytes a block (target at most 120: {verdict(per_block <= 120)})")
        print(f"  memory growth from 10^5 to 10^6: {rkb6 / rkb5:.1f} times (target at most 10: "
              f"{verdict(rkb6 / rkb5 <= 10)})")
        print(f"numring against flat_numring (the median of {PAIRS} paired runs)")
        print_floor("numring 10^6", against_floor("numring", rpath6, rexpected6), 2.0)
        print(f"numring traced against untraced (the median of {PAIRS} paired runs)")
        bench_traces("numring", rpath6, rexpected6, "10^6", 2.0)
        bench_instructions("numring", rpath5)
        plain, traced, lines = bench_refusals(folder)
        print(f"  numring --trace, 10^5 refused blocks: {traced:.3f}s against {plain:.3f}s untraced, "
              f"{traced / plain:.2f} times (target at most 2: {verdict(traced / plain <= 2)}), {lines} lines "
              f"(target a few hundred: {verdict(lines <= 500)})")
    print("every sum checked against decimal arithmetic")
    if misses:
        sys.exit(f"bench: {misses} of the targets above MISSED")


if __name__ == "__main__":
    main()
