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

    sessions.py [--bin DIR] [--learn DIR] FILE...            fails, with a diff, if any block differs
    sessions.py [--bin DIR] [--learn DIR] --update FILE...   rewrites the blocks with what the runs write
"""

import argparse
import difflib
import os
import pathlib
import re
import subprocess
import sys

MARKER = "<!-- run -->"
FENCE = re.compile(r"^(```+|~~~+)")
TOP = pathlib.Path(__file__).resolve().parent.parent
PRINTABLE = re.compile(r"[^\x00-\x08\x0b-\x1f\x7f]*")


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


def process(path, bin_dir, update):
    """Checks or rewrites one file; gives the number of blocks that differ."""
    lines = path.read_text(encoding="utf-8").split("\n")
    differing = 0
    for first, end in reversed(blocks(lines)):
        old = lines[first:end]
        new = regenerate(old, bin_dir)
        if new == old:
            continue
        differing += 1
        if update:
            lines[first:end] = new
        else:
            sys.stdout.writelines(difflib.unified_diff(
                [line + "\n" for line in old], [line + "\n" for line in new],
                f"{path}:{first + 1} (as pasted)", "(as the programs write it now)"))
    if update and differing:
        path.write_text("\n".join(lines), encoding="utf-8")
    return differing


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("files", nargs="*", type=pathlib.Path, default=[TOP / "docs" / "guide.md", TOP / "docs" / "answers.md"])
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
    differing = 0
    for path in args.files:
        try:
            count = process(path, args.bin.resolve(), args.update)
        except GuideError as error:
            sys.exit(f"sessions: {path}: {error}")
        if count:
            verb = "rewritten" if args.update else "differ from what the programs write now"
            print(f"sessions: {path}: {count} block(s) {verb}", file=sys.stderr)
        differing += count
    if differing and not args.update:
        print("sessions: run tools/sessions.py --update after checking the diff", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
