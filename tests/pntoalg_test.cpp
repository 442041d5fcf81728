// pntoalg as its user meets it: one line typed, the exact bytes written back.

#include "dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals; // "..."s keeps a NUL inside; "\xe9"s + "1" ends the escape

const std::string prompt = "  please enter prefix: ";
const std::string header = "\n  infix is : ";
const std::string empty_pop = "\n  the folder is empty ";

// Everything pntoalg writes when `result` follows the header.
std::string infix(const std::string& result) { return prompt + header + result; }

const std::vector<dialogue> dialogues = {
    // Prefix lines: each adjacent pair of operands in parentheses, operators unranked.
    {"operand_pair", "+12\n", infix("(1+2)"), 0},
    {"pair_then_its_operator", "*+123\n", infix("(1+2)*3"), 0},
    {"operand_before_an_operator", "+1*23\n", infix("1+(2*3)"), 0},
    {"two_pairs", "*+12-34\n", infix("(1+2)*(3-4)"), 0},
    {"left_nested", "-*123\n", infix("(1*2)-3"), 0},
    {"grouping_can_change", "+-*1234\n", infix("(1*2)-(3+4)"), 0},
    {"right_then_left", "*+1-234\n", infix("1+(2-3)*4"), 0},
    {"dollar_and_eight", "$88\n", infix("(8$8)"), 0},
    {"lone_operand", "5\n", infix("5"), 0},
    // The last operand writes every operator still waiting in front of it.
    {"waiting_operator_before_last_operand", "+1\n", infix("+1"), 0},
    {"two_waiting_operators", "++1\n", infix("++1"), 0},
    // After a pair only one waiting operator is written; the rest are dropped at the end.
    {"operators_left_over", "+++12\n", infix("(1+2)+"), 0},
    // Neither operand nor operator: passed over, and an operand just before it is lost.
    {"blank_passed_over", "+ 12\n", infix("(1+2)"), 0},
    {"operand_before_blank_lost", "+1 2\n", infix("+2"), 0},
    {"nine_is_no_operand", "+92\n", infix("+2"), 0},
    {"operand_before_nine_lost", "+19\n", infix(""), 0},
    {"letters_are_no_operands", "+ab\n", infix(""), 0},
    {"high_code_passed_over", "+\xe9"s + "12\n", infix("(1+2)"), 0},
    {"operand_before_high_code_lost", "+1\xe9"s + "2\n", infix("+2"), 0},
    // No operator waiting: the message stands where the operator would, then its NUL.
    {"pair_without_operator", "12\n", infix("(1" + empty_pop + nuls(1) + "2)"), 0},
    {"pair_then_lone_operand", "123\n", infix("(1" + empty_pop + nuls(1) + "2)3"), 0},
    {"infix_line", "1+2\n", infix("1" + empty_pop + nuls(1) + "+2"), 0},
    {"operator_left_waiting", "1+\n", infix("1" + empty_pop + nuls(1)), 0},
    // The line as read: 18 characters at most, and whatever the input gives.
    {"only_18_characters_read", "+1+2+3+4+5+6+7+8+12\n", infix("1+2+3+4+5+6+7+8++1"), 0},
    {"characters_past_18_unread", std::string(18, ' ') + "+12\n", infix(""), 0},
    {"empty_line", "\n", infix(""), 0},
    {"no_input", "", infix(""), 0},
    {"last_line_unended", "*+123", infix("(1+2)*3"), 0},
};

class pntoalg_dialogue : public testing::TestWithParam<dialogue> {};

TEST_P(pntoalg_dialogue, writes_exactly) { expect_dialogue("pntoalg", GetParam()); }

// End of input may come at any byte: mid-line, before the line end, before the key.
TEST_P(pntoalg_dialogue, every_cut_ends) { expect_every_cut_ends("pntoalg", GetParam().typed); }

// The trace goes to standard error alone: what the row writes and how it ends stay as they are.
TEST_P(pntoalg_dialogue, trace_changes_no_output)
{
    expect_trace_changes_nothing("pntoalg", GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(table, pntoalg_dialogue, testing::ValuesIn(dialogues), row_name);

// ---- The trace -----------------------------------------------------------------------

// What --trace writes to standard error, after its legend: one row per character read, with
// what the pass has written so far.
const std::vector<traced_run> traces = {
    {"pairs_and_waiting_operators", "*+123\n",
     "pntoalg.cpp:«TRACE_PHASE(\"one pass, c = t[i] for i fr…»  one pass, c = t[i] for i from 0 up to n - 1, "
     "written as it goes: n=5\n"
     "    pntoalg.cpp:«push(c, &s);»  c='*'  s [*]                                              push(c, s)\n"
     "  pntoalg.cpp:«push(c, &s);»  c='*' i=0  s [*]         written \"\"                       an operator "
     "waits on s\n"
     "    pntoalg.cpp:«push(c, &s);»  c='+'  s [*+]                                             push(c, s)\n"
     "  pntoalg.cpp:«push(c, &s);»  c='+' i=1  s [*+]        written \"\"                       an operator "
     "waits on s\n"
     "    pntoalg.cpp:«write_popped(&s);»  c='+'  s [*]                                              pop(s) "
     "gives c\n"
     "    pntoalg.cpp:«write_popped(&s);»#2  c='*'  s []                                               "
     "pop(s) gives c\n"
     "  pntoalg.cpp:«std::cout << \"(\" << c;»+4  c='1' i=2 q='2'  s []          written \"(1+2)*\"        "
     "an operand pair c q gives (c op q), then an operator if one waits\n"
     "  pntoalg.cpp:«while (!empty(&s))»+2  c='3' i=4  s []          written \"(1+2)*3\"             the "
     "last operand comes after all that waits on s\n"},
    {"empty_pop", "1+2\n",
     "pntoalg.cpp:«TRACE_PHASE(\"one pass, c = t[i] for i fr…»  one pass, c = t[i] for i from 0 up to n - 1, "
     "written as it goes: n=3\n"
     "    pntoalg.cpp:«write_popped(&s);»#3  c='\\0'  s []                                              "
     "pop(s): the folder is empty, gives 0\n"
     "    pntoalg.cpp:«push(q, &s);»  c='+'  s [+]                                              push(c, s)\n"
     "  pntoalg.cpp:«std::cout << c;»+2  c='1' i=0 q='+'  s [+]         written \"1\\n  the folder is empty "
     "\u00b7\"  a left operand before the operator q gives c op, and q waits on s\n"
     "    pntoalg.cpp:«write_popped(&s);»#4  c='+'  s []                                               "
     "pop(s) gives c\n"
     "  pntoalg.cpp:«while (!empty(&s))»+2  c='2' i=2  s []          written \"1\\n  the folder is empty "
     "\u00b7+2\"  the last operand comes after all that waits on s\n"},
};

class pntoalg_trace : public testing::TestWithParam<traced_run> {};

TEST_P(pntoalg_trace, writes_each_step) { expect_trace("pntoalg", GetParam()); }

INSTANTIATE_TEST_SUITE_P(table, pntoalg_trace, testing::ValuesIn(traces),
                         [](const testing::TestParamInfo<traced_run>& row) { return row.param.name; });

} // namespace
