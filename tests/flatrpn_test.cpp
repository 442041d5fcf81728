// flatrpn as its user meets it: one line typed, the exact bytes written back.

#include "dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string prompt = "  please enter prefix: ";
const std::string empty_pop = "\n  the folder is empty ";

// Everything flatrpn writes: the result follows the prompt directly.
std::string postfix(const std::string& result) { return prompt + result; }

const std::vector<dialogue> dialogues = {
    // Chains: each operator right after its second operand, in the order typed.
    {"one_operator", "1+2\n", postfix("12+"), 0},
    {"no_priorities", "1+2*3\n", postfix("12+3*"), 0},
    {"minus_chain", "8-3-2\n", postfix("83-2-"), 0},
    {"divide_and_dollar", "4/2$3\n", postfix("42/3$"), 0},
    {"dollar_chain", "5$2$3\n", postfix("52$3$"), 0},
    {"runs_copied_whole", "12+34\n", postfix("1234+"), 0},
    {"zero_and_eight", "0*8\n", postfix("08*"), 0},
    // Operators first: a run takes only the operator read last.
    {"prefix_pair", "+12\n", postfix("12+"), 0},
    {"later_operators_wait", "*+123\n", postfix("123+"), 0},
    {"operator_after_operand", "+1*23\n", postfix("1+23*"), 0},
    {"only_last_of_a_row", "+-12\n", postfix("12-"), 0},
    {"operator_then_operand", "-5\n", postfix("5-"), 0},
    // A leading run has no operator after it; one left at the end is never written.
    {"trailing_operator_dropped", "1+\n", postfix("1"), 0},
    {"operands_only", "12\n", postfix("12"), 0},
    // Any other character is passed over and the scan goes on behind it.
    {"blanks_passed_over", "1 + 2\n", postfix("12+"), 0},
    {"nine_passed_over", "1+92\n", postfix("12+"), 0},
    {"percent_passed_over", "1%+2\n", postfix("12+"), 0},
    {"high_code_passed_over", "1\xe9+2\n", postfix("12+"), 0},
    // A passed-over character can split a run: the second part finds no operator, so
    // pop writes its message after the run and its NUL is written as the operator.
    {"split_run_finds_no_operator", "1 2\n", postfix("12" + empty_pop + nuls(1)), 0},
    {"parenthesis_first", "(1+2)*3\n", postfix("1" + empty_pop + nuls(1) + "2+3*"), 0},
    // The line as read: 18 characters at most, and whatever the input gives.
    {"only_18_characters_read", "1+2+3+4+5+6+7+8+1+2+3\n", postfix("12+3+4+5+6+7+8+1+"), 0},
    {"characters_past_18_unread", std::string(18, ' ') + "1+2\n", postfix(""), 0},
    {"empty_line", "\n", postfix(""), 0},
    {"no_input", "", postfix(""), 0},
    {"last_line_unended", "1+2*3", postfix("12+3*"), 0},
};

class flatrpn_dialogue : public testing::TestWithParam<dialogue> {};

TEST_P(flatrpn_dialogue, writes_exactly) { expect_dialogue("flatrpn", GetParam()); }

// End of input may come at any byte: mid-line, before the line end, before the key.
TEST_P(flatrpn_dialogue, every_cut_ends) { expect_every_cut_ends("flatrpn", GetParam().typed); }

// The trace goes to standard error alone: what the row writes and how it ends stay as they are.
TEST_P(flatrpn_dialogue, trace_changes_no_output)
{
    expect_trace_changes_nothing("flatrpn", GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(table, flatrpn_dialogue, testing::ValuesIn(dialogues), row_name);

// ---- The trace -----------------------------------------------------------------------

// What --trace writes to standard error, after its legend: one row per step, with what the
// pass has written so far.
const std::vector<traced_run> traces = {
    {"runs_and_operators", "1+2*3\n",
     "flatrpn.cpp:«TRACE_PHASE(\"one pass, c = t[i] for i fr…»  one pass, c = t[i] for i from 0 up to n - 1, "
     "written as it goes: n=5\n"
     "  flatrpn.cpp:«if (i > 0)»  i=1  s []          written \"1\"                            the operands "
     "at the start of the line, up to t[i - 1], are written alone\n"
     "    flatrpn.cpp:«push(c, &s);»  c='+'  s [+]                                              push(c, s)\n"
     "  flatrpn.cpp:«push(c, &s);»  c='+' i=1  s [+]         written \"1\"                      an operator "
     "waits on s\n"
     "    flatrpn.cpp:«const signed char ch = static_cast<signe…»  c='+'  s []                               "
     "                pop(s) gives c\n"
     "  flatrpn.cpp:«const signed char ch = static_cast<signe…»+1  c='2' i=2  s []          written \"12+\"  "
     "               the run of operands from c up to t[i - 1] is written, then the operator popped\n"
     "    flatrpn.cpp:«push(c, &s);»  c='*'  s [*]                                              push(c, s)\n"
     "  flatrpn.cpp:«push(c, &s);»  c='*' i=3  s [*]         written \"12+\"                    an operator "
     "waits on s\n"
     "    flatrpn.cpp:«const signed char ch = static_cast<signe…»  c='*'  s []                               "
     "                pop(s) gives c\n"
     "  flatrpn.cpp:«const signed char ch = static_cast<signe…»+1  c='3' i=4  s []          written "
     "\"12+3*\"               the run of operands from c up to t[i - 1] is written, then the operator "
     "popped\n"},
    {"split_run_finds_no_operator", "1 2\n",
     "flatrpn.cpp:«TRACE_PHASE(\"one pass, c = t[i] for i fr…»  one pass, c = t[i] for i from 0 up to n - 1, "
     "written as it goes: n=3\n"
     "  flatrpn.cpp:«if (i > 0)»  i=1  s []          written \"1\"                            the operands "
     "at the start of the line, up to t[i - 1], are written alone\n"
     "  flatrpn.cpp:«} else {»  c=' ' i=1  s []          written \"1\"                      neither operand "
     "nor operator is passed over\n"
     "    flatrpn.cpp:«const signed char ch = static_cast<signe…»  c='\\0'  s []                             "
     "                 pop(s): the folder is empty, gives 0\n"
     "  flatrpn.cpp:«const signed char ch = static_cast<signe…»+1  c='2' i=2  s []          written \"12\\n  "
     "the folder is empty \u00b7\"  the run of operands from c up to t[i - 1] is written, then the operator "
     "popped\n"},
};

class flatrpn_trace : public testing::TestWithParam<traced_run> {};

TEST_P(flatrpn_trace, writes_each_step) { expect_trace("flatrpn", GetParam()); }

INSTANTIATE_TEST_SUITE_P(table, flatrpn_trace, testing::ValuesIn(traces),
                         [](const testing::TestParamInfo<traced_run>& row) { return row.param.name; });

} // namespace
