#!/usr/bin/env python3
"""Checks, or rewrites, the sessions pasted into a Markdown file against real runs.

A session is a fenced block on the line after the comment <!-- run -->:

    <!-- run -->
    ```
    $ printf '5\\n0\\n-1\\n-1\\n' | numring --trace 2>&1 >/dev/null
    ...what the command writes...
    ```

Each line that starts with "$ " is a command, run by bash in the top folder of the
source tree with the built programs first on PATH (and with --learn, the folder given in
place of build/learn, the guide's learning build, so that its commands to rebuild and run
a changed program are tried too); the lines after it, up to the next
command or the end of the block, are what it writes to standard output and standard
error together, as a terminal shows them. A last line without its line end is shown as
if it had one. Output must be text that a page can show: a NUL or another control
character in it is an error, so a command pipes such output through tr, as in
`| tr '\\0' '.'`.

The prose may name a line of a program's code as a trace names it, in backticks:
`numchain.cpp:57`, or `numchain.cpp:73-75` for three lines. Each such name must be one
that a run on the same page shows, so that a change to the code that moves the lines
fails the check; --update, as it pastes a run whose lines moved, moves the names in the
prose with them.

    sessions.py [--bin DIR] [--learn DIR] [FILE...]            fails, with a diff, if any block differs,
                                                               and prints the command that mends them
    sessions.py [--bin DIR] [--learn DIR] --update [FILE...]   rewrites the blocks with what the runs write

Without FILEs, the four pages that the test suite checks: README.md, docs/guide.md,
docs/answers.md and docs/development.md.
"""

import argparse
import difflib
import os
import pathlib
import re
import shlex
import subprocess
import sys

MARKER = "<!-- run -->"
FENCE = re.compile(r"^(```+|~~~+)")
TOP = pathlib.Path(__file__).resolve().parent.parent
PRINTABLE = re.compile(r"[^\x00-\x08\x0b-\x1f\x7f]*")
# A line of code as a trace names it, and as the prose names it, in backticks.
CODE_LINE = re.compile(r"\b[a-z_]+\.(?:cpp|h):[0-9]+(?:-[0-9]+)?\b")
NAMED_LINE = re.compile(r"`([a-z_]+\.(?:cpp|h):[0-9]+(?:-[0-9]+)?)`")


class GuideError(Exception):
    pass


LEARNING_BUILD = "build/learn"
learning_build = None  # with --learn, the build folder that stands in for build/learn


def run(command, bin_dir):
    """What `command` writes, stdout and stderr in one stream, as lines."""
    if learning_build is not None:
        command = command.replace(LEARNING_BUILD, str(learning_build))
    env = dict(os.environ, PATH=f"{bin_dir}{os.pathsep}{os.environ.get('PATH', '')}", LC_ALL="C")
    env.pop("TERM", None)
    try:
        done = subprocess.run(["bash", "-c", command], cwd=TOP, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=30)
    except subprocess.TimeoutExpired:
        raise GuideError(f"still running after 30 seconds: {command}")
    try:
        text = done.stdout.decode("utf-8")
    except UnicodeDecodeError:
        raise GuideError(f"writes bytes that are not UTF-8 text: {command}")
    if not PRINTABLE.fullmatch(text):
        raise GuideError(f"writes a control character; pipe it through tr: {command}")
    if text.endswith("\n"):
        text = text[:-1]
    return text.split("\n") if text else []


def blocks(lines):
    """(first, end) for the lines of every marked block, between its fences."""
    found = []
    k = 0
    while k < len(lines):
        if lines[k].strip() != MARKER:
            k += 1
            continue
        opening = FENCE.match(lines[k + 1]) if k + 1 < len(lines) else None
        if not opening:
            raise GuideError(f"line {k + 1}: {MARKER} is not followed by a fenced block")
        end = k + 2
        while end < len(lines) and not lines[end].startswith(opening.group(1)):
            end += 1
        if end == len(lines):
            raise GuideError(f"line {k + 2}: the block is never closed")
        if not (end > k + 2 and lines[k + 2].startswith("$ ")):
            raise GuideError(f"line {k + 3}: a marked block must start with a command, \"$ ...\"")
        found.append((k + 2, end))
        k = end + 1
    return found


def regenerate(block, bin_dir):
    """The block's lines with each command's output as a run writes it now."""
    fresh = []
    for line in block:
        if line.startswith("$ "):
            fresh.append(line)
            fresh.extend(run(line[2:], bin_dir))
    return fresh


def moved_lines(old, new):
    """What each line of code named in the run `old` is named in `new`, for the lines that
    say the same but for those names."""
    def bare(lines):
        return [CODE_LINE.sub("", line) for line in lines]
    moved = {}
    matcher = difflib.SequenceMatcher(None, bare(old), bare(new), autojunk=False)
    for tag, old_first, old_end, new_first, _ in matcher.get_opcodes():
        if tag != "equal":
            continue
        for k in range(old_end - old_first):
            for was, now in zip(CODE_LINE.findall(old[old_first + k]), CODE_LINE.findall(new[new_first + k])):
                moved.setdefault(was, now)
    return moved


def process(path, bin_dir, update):
    """Checks or rewrites one file; gives the number of blocks that differ and the
    number of names of lines of code in its prose that none of its runs shows."""
    lines = path.read_text(encoding="utf-8").split("\n")
    differing = 0
    moved = {}
    shown = set()
    for first, end in reversed(blocks(lines)):
        old = lines[first:end]
        new = regenerate(old, bin_dir)
        for line in new:  # the lines the prose may name, as the programs now have them
            shown.update(CODE_LINE.findall(line))
        if new == old:
            continue
        differing += 1
        if update:
            moved.update(moved_lines(old, new))
            lines[first:end] = new
        else:
            sys.stdout.writelines(difflib.unified_diff(
                [line + "\n" for line in old], [line + "\n" for line in new],
                f"{path}:{first + 1} (as pasted)", "(as the programs write it now)"))
    inside = set()
    for first, end in blocks(lines):
        inside.update(range(first, end))
    unshown = 0
    for k, line in enumerate(lines):
        if k in inside:
            continue
        if update:
            line = lines[k] = NAMED_LINE.sub(lambda name: f"`{moved.get(name.group(1), name.group(1))}`", line)
        for name in NAMED_LINE.findall(line):
            if name not in shown:
                unshown += 1
                print(f"sessions: {path}:{k + 1}: `{name}` names a line of code that no run on the page shows", file=sys.stderr)
    if update and differing:
        path.write_text("\n".join(lines), encoding="utf-8")
    return differing, unshown


def mending_command(args):
    """The command line that rewrites every file this run compared, as it can be typed in
    the current folder."""
    def shown(path):
        path = path.resolve()
        try:
            return str(path.relative_to(pathlib.Path.cwd()))
        except ValueError:
            return str(path)
    words = ["python3", shown(pathlib.Path(__file__)), "--bin", shown(args.bin)]
    if args.learn:
        words += ["--learn", shown(args.learn)]
    words.append("--update")
    words += [shown(path) for path in args.files]
    return " ".join(shlex.quote(word) for word in words)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    pages = [TOP / "README.md", TOP / "docs" / "guide.md", TOP / "docs" / "answers.md", TOP / "docs" / "development.md"]
    parser.add_argument("files", nargs="*", type=pathlib.Path, default=pages,
                        help="the pages (default: the README, the guide, its answers and docs/development.md)")
    parser.add_argument("--bin", type=pathlib.Path, default=TOP / "build" / "default" / "bin",
                        help="the folder of the built programs (default: build/default/bin)")
    parser.add_argument("--learn", type=pathlib.Path,
                        help="a build folder with the programs' targets, to run the commands that name build/learn in")
    parser.add_argument("--update", action="store_true", help="rewrite the blocks that differ")
    args = parser.parse_args()
    global learning_build
    learning_build = args.learn.resolve() if args.learn else None
    if not (args.bin / "numchain").is_file():
        sys.exit(f"sessions: no built programs in {args.bin}; build first")
    differing = unshown = 0
    for path in args.files:
        try:
            count, names = process(path, args.bin.resolve(), args.update)
        except GuideError as error:
            sys.exit(f"sessions: {path}: {error}")
        if count:
            verb = "rewritten" if args.update else "differ from what the programs write now"
            print(f"sessions: {path}: {count} block(s) {verb}", file=sys.stderr)
        differing += count
        unshown += names
    if differing and not args.update:
        print(f"sessions: after checking the diff, this pastes the new runs:\n  {mending_command(args)}", file=sys.stderr)
    if unshown:
        print("sessions: name in the prose only lines that a run on the page shows", file=sys.stderr)
    if (differing and not args.update) or unshown:
        sys.exit(1)


if __name__ == "__main__":
    main()
