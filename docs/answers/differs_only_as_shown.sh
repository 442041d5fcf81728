#!/usr/bin/env bash
# Checks that an answer copied from a program still differs from it only as the answer
# means to: `diff ORIGINAL COPY` must write exactly what the file EXPECTED holds. When the
# program changes, this fails, and the copy is brought in step with it (then the expected
# difference is made again with `diff ORIGINAL COPY > EXPECTED`).
#   differs_only_as_shown.sh ORIGINAL COPY EXPECTED
set -u
if ! diff "$1" "$2" | diff - "$3"; then
  echo "$2 no longer differs from $1 only as $3 shows" >&2
  exit 1
fi
