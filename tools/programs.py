"""The eight programs as the Python tools know them: their list, and for the two adders an
independent model of what each writes and the status it ends with.

The list is tools/programs.txt, which the build reads too. The models work out the whole
dialogue of a run in a pipe from what is typed, the sums in decimal arithmetic, without
the adders' groups of three: a road to the same bytes that shares nothing with the C++.
"""

import decimal
import os
import re

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "programs.txt")) as listing:
    _entries = [line.split() for line in listing if line.strip() and not line.startswith("#")]
PROGRAMS = tuple(name for name, _ in _entries)
ADDERS = tuple(name for name, folder in _entries if folder == "adders")

# Sums of numbers of millions of digits, exactly.
_exact = decimal.Context(prec=decimal.MAX_PREC, Emax=decimal.MAX_EMAX)


def add(a, b):
    """a + b for two strings of digits, without leading zeros; an empty string is zero."""
    return format(_exact.add(_exact.create_decimal(a or "0"), _exact.create_decimal(b or "0")), "f")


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


_BLOCK_WORD = re.compile(rb"[+-]?[0-9]+")


def block_value(word):
    """The value of an entry that numring takes: -1 to end a number, or a block 0 to 999.
    None for any other word."""
    if not _BLOCK_WORD.fullmatch(word):
        return None
    # int takes a word of up to 4300 digits; Decimal any, though more slowly.
    value = int(word) if len(word) <= 4300 else decimal.Decimal(word.decode())
    return int(value) if -1 <= value <= 999 else None


def numring(typed):
    """(status, text written) of numring on `typed`."""
    words = typed.split()  # at blanks, tabs, line ends, \v, \f and \r, as operator>> does
    words.reverse()
    written = []  # the pieces, joined once: a number of a million blocks writes a million
    numbers = []
    for label in (b"\n  enter first number(-1) to End:\n", b"\n  enter second number(-1) to End:\n"):
        written.append(label)
        blocks = []
        while True:
            written.append(b"\n  one block(3 digit):")
            if not words:
                return 1, b"".join(written)
            value = block_value(words.pop())
            if value is None:
                written.append(b"block is illegal.enter again.")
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
    written.append(b"\n  sum of two number is : " + (total.zfill(width).encode() if width else b""))
    return 0, b"".join(written)


def expected(program, typed):
    """(status, text written) that `program` owes on `typed`, in a pipe. The text is None
    where no model computes it: the converters, which end with 0 on every input. An adder
    ends with 1 when the input ends before both numbers were entered, else with 0."""
    model = {"numchain": numchain, "numring": numring}.get(program)
    return model(typed) if model else (0, None)
