#!/usr/bin/env bash
# What the Makefile's targets write when their builds are made already: nothing from the
# build (no folder that make enters, no target built before, no configuring), only the
# target's own lines; and make run fails when the program does. Each row: the input piped
# in, make's arguments, the status make owes, and what every line it writes must match
# (an extended regular expression; empty when it may write nothing at all).
#
# It runs make check and make tidy, so it cannot be a test of the suite that make check
# runs: CI runs it, after make test, in place of a plain make tidy.
#
#   tests/make_targets_test.sh
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2

# The builds that the rows find made: the first time, configuring and building speak.
make build tested-build >/dev/null 2>&1 || { echo "make build tested-build failed" >&2; exit 1; }

rows=(
  "|build|0|"
  "|check|0|^(ctest --preset check: |  )"
  "|tidy|0|^(run-clang-tidy .*: |  )"
  '999\n1\n|run PROG=numchain|0|^(  please enter number\(.\): |  A\+B= 1000|  \*\*999--|)$'
  # The program's status 1 fails make, which names it.
  '12\n|run PROG=numchain|2|^(  please enter number\(.\): )?(numchain: the input ended before both numbers were read)?$|^make: \*\*\* \[Makefile:[0-9]+: run\] Error 1$'
)

failures=0
for row in "${rows[@]}"; do
  IFS='|' read -r input arguments owed allowed <<<"$row"
  # shellcheck disable=SC2086 # the arguments are words
  said="$(printf '%b' "$input" | make $arguments 2>&1)"
  status=$?
  stray="$(grep -vE "${allowed:-^\$^}" <<<"$said" | grep -v '^$')"
  if [ "$status" -ne "$owed" ]; then
    echo "FAILED: make $arguments: status $status, not $owed; it wrote:"
    printf '%s\n' "$said"
    failures=$((failures + 1))
  elif [ -n "$stray" ]; then
    echo "FAILED: make $arguments wrote lines it should not:"
    printf '%s\n' "$stray"
    failures=$((failures + 1))
  else
    echo "ok: make $arguments"
  fi
done
exit "$((failures > 0))"
