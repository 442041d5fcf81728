#!/usr/bin/env bash
# When the pasted-sessions check fails, the command it prints, run as printed, must mend
# every page it compared: the runs pasted there and the lines of code the prose names.
# Two pages in a folder whose name needs quoting: one whose run and prose name a line of
# numchain.cpp that has moved, as after a change to the code, and one with a stale run.
# Usage: sessions_mend_test.sh SOURCE-FOLDER BIN-FOLDER WORK-FOLDER
set -u
source=$1
bin=$2
work=$3
rm -rf "$work"
pages="$work/two pages"
mkdir -p "$pages"

cat >"$pages/moved.md" <<'PAGE'
The first group is appended at `numchain.cpp:50`:

<!-- run -->
```
$ printf '999\n1\n' | numchain --trace 2>&1 >/dev/null | grep -m1 'append(sum, s, l)'
  numchain.cpp:50  sum=999  start1 -> [999]<-last1 -> null                  append(sum, s, l)
```
PAGE
cat >"$pages/stale.md" <<'PAGE'
<!-- run -->
```
$ printf '12\n' | numchain 2>&1 >/dev/null
numchain: the input ended early
```
PAGE

check() { python3 "$source/tools/sessions.py" --bin "$bin" "$pages/moved.md" "$pages/stale.md" 2>&1; }

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

cd "$work" || exit 1
said="$(check)" && fail "the check passed on stale pages"
# The line after the one that introduces it, indented by two blanks.
command="$(sed -n '/this pastes the new runs:$/{n;s/^  //;p;q}' <<<"$said")"
[ -n "$command" ] || fail "the failed check printed no command to mend the pages: $said"
echo "printed: $command"
mended="$(bash -c "$command" 2>&1)" || fail "the printed command failed: $mended"
said="$(check)" || fail "the check still fails after the printed command: $said"
if ! grep -q '^The first group is appended at `numchain\.cpp:[0-9]*`:$' "$pages/moved.md" ||
  grep -q 'numchain\.cpp:50\b' "$pages/moved.md"; then
  fail "the prose still names the line that moved: $(cat "$pages/moved.md")"
fi

# A name in the prose of a line that no run shows fails the check, and --update cannot
# mend it: it says where it is.
printf 'See `numchain.cpp:1` and `numchain.cpp:2-3`.\n' >>"$pages/stale.md"
said="$(check)" && fail "the check passed on a line of code that no run shows"
grep -q 'stale\.md:6: `numchain\.cpp:1` names a line of code that no run on the page shows' <<<"$said" ||
  fail "the check did not say where the unshown name is: $said"

[ "$failures" -eq 0 ] && echo "the printed command mended both pages"
exit "$((failures > 0))"
