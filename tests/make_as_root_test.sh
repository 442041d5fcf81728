#!/usr/bin/env bash
# make as root in a tree that another user owns: refused before it writes anything, with
# the one command that needs root. Each row: the user who runs make, its target, the status
# it owes and a piece of what it must write.
#
#   make_as_root_test.sh SOURCE_DIR
set -uo pipefail
source_dir="$1"
if [ "$(id -u)" -ne 0 ]; then
  reason="only root can run make in a tree that another user owns"
  [ "${CI:-}" != true ] || { echo "not run, $reason: under CI every test must run"; exit 1; }
  echo "skipped: $reason"
  exit 77
fi

# A tree of nobody's: the Makefile and the list of programs it reads, all that make reads
# before it refuses.
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir "$tree/tools"
cp "$source_dir/Makefile" "$tree/"
cp "$source_dir/tools/programs.txt" "$tree/tools/"
chown -R nobody "$tree"
chmod 755 "$tree"

as() { if [ "$1" = root ]; then shift; "$@"; else shift; setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; fi; }

failures=0
while IFS='|' read -r user target status expected; do
  [ -n "$user" ] || continue
  said="$(cd "$tree" && as "$user" make --no-print-directory $target 2>&1)"
  got=$?
  if [ "$got" -ne "$status" ] || [[ "$said" != *"$expected"* ]]; then
    echo "make $target as $user: status $got (expected $status), wrote:"
    echo "$said" | sed 's/^/    /'
    echo "  expected a line with: $expected"
    failures=$((failures + 1))
  fi
  if [ -n "$(find "$tree" -user root)" ]; then
    echo "make $target as $user: left files of root's in the tree: $(find "$tree" -user root)"
    failures=$((failures + 1))
  fi
done <<'ROWS'
root|build|2|as root in nobody's tree, make would leave files here that nobody cannot write
root|run PROG=numchain|2|`sudo tools/setup build test` (or `sudo make setup` for every target), then run make as nobody
root|check|2|then run make as nobody
root|help|0|make run PROG=numchain
root||0|make help                 this list
nobody|help|0|make check
ROWS
exit $((failures > 0))
