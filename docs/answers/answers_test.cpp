// The answers to the guide's exercises, run as the guide runs them: each row a program,
// what is typed, and every byte it writes back.

#include "harness.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct answer_run {
    const char* name;
    const char* program;
    std::string typed;
    std::string written;
    int status = 0;
};

void PrintTo(const answer_run& row, std::ostream* os) { *os << row.name; }

const std::string rpntoalg_prompt = "\n  please enter post fix:\n  in fix is: ";
const std::string algtorpn_prompt = "\n  please enter infix :\n  postfix is:";

const std::vector<answer_run> runs = {
    // Every node is freed, from the first, and the chain is left empty.
    {"free_three_groups", "answer_free_chain", "1234567\n", "chain: 567 234 1\nnodes freed: 3\nchain:\n"},
    {"free_one_group", "answer_free_chain", "999\n", "chain: 999\nnodes freed: 1\nchain:\n"},
    {"free_empty_chain", "answer_free_chain", "\n", "chain:\nnodes freed: 0\nchain:\n"},

    // Right from the header is the order typed; the count and the links agree.
    {"walk_two_blocks", "answer_ring_walk", "1 999 -1\n",
     "right from the header: 1 999\n"
     "left from the header: 999 1\n"
     "count 2, blocks met 2, every link matched\n"},
    {"walk_empty_ring", "answer_ring_walk", "-1\n",
     "right from the header:\n"
     "left from the header:\n"
     "count 0, blocks met 0, every link matched\n"},

    // With '9' an operand, the lines that rpntoalg empties come out whole.
    {"nine_in_a_pair", "answer_rpntoalg_nine", "19+\n", rpntoalg_prompt + nuls(15) + "(1+9)"},
    {"nines_only", "answer_rpntoalg_nine", "99*9-\n", rpntoalg_prompt + nuls(13) + "(9*9)-9"},
    {"eight_as_before", "answer_rpntoalg_nine", "18+\n", rpntoalg_prompt + nuls(15) + "(1+8)"},

    // The textbook method keeps every operand that rpntoalg loses.
    {"textbook_keeps_leading_operand", "answer_postfix_to_infix", "123*+\n", "(1+(2*3))\n"},
    {"textbook_right_grouping", "answer_postfix_to_infix", "123--\n", "(1-(2-3))\n"},
    {"textbook_left_grouping", "answer_postfix_to_infix", "12+3*\n", "((1+2)*3)\n"},
    {"textbook_two_pairs", "answer_postfix_to_infix", "12+34+*\n", "((1+2)*(3+4))\n"},
    {"textbook_nine", "answer_postfix_to_infix", "19+\n", "(1+9)\n"},
    {"textbook_refuses_missing_operator", "answer_postfix_to_infix", "12\n", "", 1},
    {"textbook_refuses_missing_operand", "answer_postfix_to_infix", "1+\n", "", 1},

    // Equal priorities group from the right; higher ones still go first.
    {"right_grouped_minus", "answer_algtorpn_right", "1-2-3\n", algtorpn_prompt + " 1 2 3 - -"},
    {"right_grouped_divide", "answer_algtorpn_right", "8/4/2\n", algtorpn_prompt + " 8 4 2 / /"},
    {"ranks_unchanged", "answer_algtorpn_right", "1*2+3\n", algtorpn_prompt + " 1 2 * 3 +"},
    {"parentheses_unchanged", "answer_algtorpn_right", "(1-2)-3\n", algtorpn_prompt + " 1 2 - 3 -"},
};

class answer : public testing::TestWithParam<answer_run> {};

TEST_P(answer, writes_exactly)
{
    const answer_run& row = GetParam();
    expect_run(row.program, row.typed, row.written, row.status);
}

std::string row_name(const testing::TestParamInfo<answer_run>& row) { return row.param.name; }

INSTANTIATE_TEST_SUITE_P(table, answer, testing::ValuesIn(runs), row_name);

} // namespace
