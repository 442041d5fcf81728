#!/usr/bin/env bash
# The answers to the guide's exercises, run as the guide runs them: each row an answer,
# what is typed, every byte it writes back and its exit status. It needs bash and the
# tools every system has, so the answers are tested wherever they build.
#
#   answers_test.sh BIN    BIN is the folder of the built answers
#
# RUN_UNDER, if set, is a command, split at blanks, that starts each answer, as in
# RUN_UNDER="valgrind -q --error-exitcode=86".
#
# In a row, what is typed and what is written are read as printf's %b reads them: \n is a
# line end, and \0000 a NUL (a bare \0 would take the digits after it as octal).
set -u
[ $# -eq 1 ] || { echo "usage: answers_test.sh BIN" >&2; exit 2; }
bin="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
rows=0
failed=0

# `count` NULs, as a row writes them.
nuls() { for ((k = 0; k < $1; ++k)); do printf '\\0000'; done; }

# row NAME ANSWER TYPED WRITTEN [STATUS]: runs ANSWER on TYPED, and fails the row unless it
# writes exactly WRITTEN and ends with STATUS (0 unless given). Standard error must stay
# empty but for a non-zero status, which it explains.
row() {
  local name="$1" answer="$2" typed="$3" written="$4" status="${5:-0}" actual
  rows=$((rows + 1))
  printf '%b' "$typed" >"$scratch/typed"
  printf '%b' "$written" >"$scratch/expected"
  # shellcheck disable=SC2086 # RUN_UNDER is split at blanks on purpose
  ${RUN_UNDER:-} "$bin/$answer" <"$scratch/typed" >"$scratch/actual" 2>"$scratch/errors"
  actual=$?
  if cmp -s "$scratch/expected" "$scratch/actual" && [ "$actual" -eq "$status" ] &&
    { [ "$status" -ne 0 ] || [ ! -s "$scratch/errors" ]; }; then
    return
  fi
  failed=$((failed + 1))
  echo "FAILED $name: printf '$typed' | ${RUN_UNDER:+$RUN_UNDER }$answer"
  echo "  expected, status $status:"
  od -An -c "$scratch/expected"
  echo "  actual, status $actual:"
  od -An -c "$scratch/actual"
  if [ -s "$scratch/errors" ]; then
    echo "  standard error:"
    sed 's/^/    /' "$scratch/errors"
  fi
}

rpntoalg_prompt='\n  please enter post fix:\n  in fix is: '
algtorpn_prompt='\n  please enter infix :\n  postfix is:'

# Every node is freed, from the first, and the chain is left empty.
row free_three_groups answer_free_chain '1234567\n' 'chain: 567 234 1\nnodes freed: 3\nchain:\n'
row free_one_group answer_free_chain '999\n' 'chain: 999\nnodes freed: 1\nchain:\n'
row free_empty_chain answer_free_chain '\n' 'chain:\nnodes freed: 0\nchain:\n'

# Right from the header is the order typed; the count and the links agree.
row walk_two_blocks answer_ring_walk '1 999 -1\n' \
  'right from the header: 1 999\nleft from the header: 999 1\ncount 2, blocks met 2, every link matched\n'
row walk_empty_ring answer_ring_walk '-1\n' \
  'right from the header:\nleft from the header:\ncount 0, blocks met 0, every link matched\n'

# With '9' an operand, the lines that rpntoalg empties come out whole.
row nine_in_a_pair answer_rpntoalg_nine '19+\n' "$rpntoalg_prompt$(nuls 15)(1+9)"
row nines_only answer_rpntoalg_nine '99*9-\n' "$rpntoalg_prompt$(nuls 13)(9*9)-9"
row eight_as_before answer_rpntoalg_nine '18+\n' "$rpntoalg_prompt$(nuls 15)(1+8)"

# The textbook method keeps every operand that rpntoalg loses.
row textbook_keeps_leading_operand answer_postfix_to_infix '123*+\n' '(1+(2*3))\n'
row textbook_right_grouping answer_postfix_to_infix '123--\n' '(1-(2-3))\n'
row textbook_left_grouping answer_postfix_to_infix '12+3*\n' '((1+2)*3)\n'
row textbook_two_pairs answer_postfix_to_infix '12+34+*\n' '((1+2)*(3+4))\n'
row textbook_nine answer_postfix_to_infix '19+\n' '(1+9)\n'
row textbook_refuses_missing_operator answer_postfix_to_infix '12\n' '' 1
row textbook_refuses_missing_operand answer_postfix_to_infix '1+\n' '' 1

# Equal priorities group from the right; higher ones still go first.
row right_grouped_minus answer_algtorpn_right '1-2-3\n' "$algtorpn_prompt 1 2 3 - -"
row right_grouped_divide answer_algtorpn_right '8/4/2\n' "$algtorpn_prompt 8 4 2 / /"
row ranks_unchanged answer_algtorpn_right '1*2+3\n' "$algtorpn_prompt 1 2 * 3 +"
row parentheses_unchanged answer_algtorpn_right '(1-2)-3\n' "$algtorpn_prompt 1 2 - 3 -"

if [ "$failed" -ne 0 ]; then
  echo "answers_test: $failed of $rows rows failed"
  exit 1
fi
echo "answers_test: all $rows rows passed"
