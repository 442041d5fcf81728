// algtorpn as its user meets it: one line typed, the exact text written back.

#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The typed line does not stand between prompt and label: what is typed goes to standard input, so
// standard output holds the two back to back. The line break before "postfix" is therefore the
// label's own first character, not the one the user typed.
const std::string prompt = "\n  please enter infix :";
// No blank follows the colon and no line break ends the output. The first blank after the label
// belongs to the first character of the result, so a row with an empty result, such as
// "empty_line", expects output that stops right at the colon.
const std::string label = "\n  postfix is:";

// One row serves three tests. writes_exactly uses typed and result, while every_cut_ends and
// trace_changes_no_output take typed alone, so a row added for its result is also cut short at
// each byte and run with the trace.
struct dialogue {
    // Becomes the last part of the test's name, so it has to be unique within the table and made
    // of letters, digits and underscores, as GoogleTest demands of parameter names.
    const char* name;
    // A std::string and not a const char*, since a row may hold a NUL. "nul_ends_the_expression"
    // passes the length 7 for this reason: '1', '+', '2', NUL, '*', '3' and the line end. Without
    // the length the string would stop at "1+2", and the row would no longer test what follows a
    // NUL.
    std::string typed;
    // A blank that was typed counts as a character too and gets its own blank in front. "1 + 2"
    // goes out as '1', blank, '2', blank, '+', which makes three blanks between '1' and '2' and
    // three more before '+'.
    std::string result; // what stands behind the label: each character behind a blank
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// dialogue. With it a failure shows the row's name; without it the struct would be printed as raw
// bytes.
void PrintTo(const dialogue& d, std::ostream* os) { *os << d.name; }

// Results can be worked out by hand with one stack. For "2*(3+4)-5/6%7", the ')' sends out '+' and
// drops '('; '-' then sends out the waiting '*'; '%' sends out '/', its equal; the end sends out
// '%' and then '-'. The rows on length sit at the limit of 49: in "forty_nine_digits" the '+' is
// character 50 and must not appear, and "sixty_characters" keeps 25 digits and 24 operators, hence
// one " 1" and 24 times " 1 +".
const std::vector<dialogue> dialogues = {
    // '*', '/' and '%' bind more strongly than '+' and '-'.
    {"times_before_plus", "1+2*3\n", " 1 2 3 * +"},
    {"remainder_before_plus", "8%3+4\n", " 8 3 % 4 +"},
    {"plus_waits_under_two_products", "1+2*3/4\n", " 1 2 3 * 4 / +"},
    {"all_five_operators", "2*(3+4)-5/6%7\n", " 2 3 4 + * 5 6 / 7 % -"},
    // Equal priorities group from the left; parentheses group the other way.
    {"minus_groups_left", "1-2-3\n", " 1 2 - 3 -"},
    {"divide_and_times_group_left", "9/(8-7)*6\n", " 9 8 7 - / 6 *"},
    {"parentheses_group_right", "3-(2-1)\n", " 3 2 1 - -"},
    {"parentheses_first", "(1+2)*3\n", " 1 2 + 3 *"},
    {"whole_line_in_parentheses", "(1*2+3)\n", " 1 2 * 3 +"},
    {"nested_parentheses_vanish", "((1))\n", " 1"},
    // Every digit is an operand of its own, and no syntax is checked.
    {"digits_side_by_side", "12+3\n", " 1 2 3 +"},
    {"every_digit_an_operand", "9081726354\n", " 9 0 8 1 7 2 6 3 5 4"},
    {"operator_twice", "1++2\n", " 1 + 2 +"},
    // A '(' without its ')' is written out at the end, in stack order.
    {"unclosed_parenthesis", "(1+2\n", " 1 2 + ("},
    {"parenthesis_last", "7*(\n", " 7 ( *"},
    // A ')' without its '(' empties the stack and is dropped; the scan goes on.
    {"close_without_open", "1+2)*3\n", " 1 2 + 3 *"},
    {"one_close_too_many", "(1+2))*3\n", " 1 2 + 3 *"},
    {"close_on_empty_stack", ")1\n", " 1"},
    {"close_alone", ")\n", ""},
    // Any other character ranks above all operators: a letter acts as an operand.
    {"letters_as_operands", "a+b*c\n", " a b c * +"},
    {"letters_in_parentheses", "(a+b)*c\n", " a b + c *"},
    {"blanks_between", "1 + 2\n", " 1   2   +"},
    {"high_code_character", "1+\xe9\n", " 1 \xe9 +"},
    // What ends the line, and the lines of no text.
    {"nul_ends_the_expression", std::string("1+2\0*3\n", 7), " 1 2 +"},
    {"empty_line", "\n", ""},
    {"no_input", "", ""},
    {"last_line_unended", "1+2", " 1 2 +"},
    // Only the first 49 characters of a line are read: the rest would add to the result.
    {"sixty_characters", repeated("1+", 30) + "\n", " 1" + repeated(" 1 +", 24)},
    {"sixty_open_parentheses", repeated("(", 60) + "\n", repeated(" (", 49)},
    {"forty_nine_digits", repeated("9", 49) + "+8\n", repeated(" 9", 49)},
};

// Holds no state of its own: the class gives the three tests below a common suite name and,
// through GetParam(), the row to run. GoogleTest makes a new object for each test and row, so no
// row depends on another.
class algtorpn_dialogue : public testing::TestWithParam<dialogue> {};

// The whole output is compared, not searched for a part, so an extra blank or a missing line break
// fails the row. The final 0 is the same for malformed lines such as "(1+2" or ")", because the
// program does not treat them as errors.
TEST_P(algtorpn_dialogue, writes_exactly)
{
    // A reference is enough, as GoogleTest keeps the parameter alive while the test runs. For the
    // row "((1))" the expected text comes to the prompt, the label and " 1".
    const dialogue& d = GetParam();
    expect_run("algtorpn", d.typed, prompt + label + d.result, 0);
}

// End of input may come at any byte: mid-line, before the line end, before the key.
TEST_P(algtorpn_dialogue, every_cut_ends) { expect_every_cut_ends("algtorpn", GetParam().typed); }

// The trace goes to standard error alone: what the row writes and how it ends stay as they are.
TEST_P(algtorpn_dialogue, trace_changes_no_output)
{
    // The row's result is not passed on, so a mistake in that field shows up in writes_exactly and
    // leaves this test alone.
    expect_trace_changes_nothing("algtorpn", GetParam().typed);
}

// Without this the tests above would have no rows to run. The lambda replaces GoogleTest's default
// index by the row's name, as in table/algtorpn_dialogue.writes_exactly/minus_groups_left, so a
// test keeps its name, and a filter keeps working, when rows are inserted before it.
INSTANTIATE_TEST_SUITE_P(table, algtorpn_dialogue, testing::ValuesIn(dialogues),
                         [](const testing::TestParamInfo<dialogue>& row) { return row.param.name; });

// ---- The trace -----------------------------------------------------------------------

// What --trace writes to standard error, after its legend: one row per character read, with
// the comparisons made.
const std::vector<traced_run> traces = {
    {"parentheses", "(1+2)*3\n",
     "algtorpn.cpp:«TRACE_PHASE(\"convert(i_f, p_f): c = i_f[…»  convert(i_f, p_f): c = i_f[i] for i from 0 "
     "up to its NUL\n"
     "    algtorpn.cpp:«s.push(c);»  x='('  s [(]         u_f=0                               push(x)\n"
     "  algtorpn.cpp:«s.push(c);»  c='(' i=0  s [(]         u_f=0  p_f                       i_f "
     "(1+2)*3\u00b7              a '(' waits on s\n"
     "  algtorpn.cpp:«p_f[j++] = c;»  c='1' i=1  s [(]         u_f=0  p_f 1                     i_f "
     "(1+2)*3\u00b7              a digit goes to p_f\n"
     "    algtorpn.cpp:«s.top_t(tops, u_f);»  x='('  s [(]         u_f=0                              "
     "top_t(x, u_f) gives x\n"
     "  algtorpn.cpp:«} else {»  comp1='(' comp2='+' stacked=0 "
     "incoming=12  s [(]         u_f=0  p_f 1                     i_f (1+2)*3\u00b7              compare2: "
     "stacked < incoming, comp1 stays\n"
     "    algtorpn.cpp:«s.push(c);»#2  x='+'  s [(+]        u_f=0                              push(x)\n"
     "  algtorpn.cpp:«s.push(c);»#2  c='+' i=2  s [(+]        u_f=0  p_f 1                     i_f "
     "(1+2)*3\u00b7              an operator sends out each one on top that ranks as high, then waits\n"
     "  algtorpn.cpp:«p_f[j++] = c;»  c='2' i=3  s [(+]        u_f=0  p_f 12                    i_f "
     "(1+2)*3\u00b7              a digit goes to p_f\n"
     "    algtorpn.cpp:«s.pop_t(tops, u_f);»  x='+'  s [(]         u_f=0                               "
     "pop_t(x, u_f) gives x\n"
     "    algtorpn.cpp:«s.pop_t(tops, u_f);»#2  x='('  s []          u_f=0                              "
     "pop_t(x, u_f) gives x\n"
     "  algtorpn.cpp:«s.pop_t(tops, u_f);»+4  c=')' i=4  s []          u_f=0  p_f 12+                   i_f "
     "(1+2)*3\u00b7              a ')' sends out all above the nearest '(', and drops it\n"
     "    algtorpn.cpp:«s.top_t(tops, u_f);»  s []          u_f=1                                     "
     "top_t(x, u_f): the stack is empty, x stays as it was\n"
     "    algtorpn.cpp:«s.push(c);»#2  x='*'  s [*]         u_f=1                              push(x)\n"
     "  algtorpn.cpp:«s.push(c);»#2  c='*' i=5  s [*]         u_f=1  p_f 12+                   i_f "
     "(1+2)*3\u00b7              an operator sends out each one on top that ranks as high, then waits\n"
     "  algtorpn.cpp:«p_f[j++] = c;»  c='3' i=6  s [*]         u_f=1  p_f 12+3                  i_f "
     "(1+2)*3\u00b7              a digit goes to p_f\n"
     "algtorpn.cpp:«TRACE_PHASE(\"convert(i_f, p_f): what sti…»  convert(i_f, p_f): what still waits on s "
     "goes to p_f, top first\n"
     "    algtorpn.cpp:«p_f[j++] = s.pop();»  x='*'  s []          u_f=1                              pop() "
     "gives x\n"
     "  algtorpn.cpp:«p_f[j++] = s.pop();»  p_f[j - 1]='*'  s []          u_f=1  p_f 12+3*                 "
     "i_f (1+2)*3\u00b7              p_f[j++] = s.pop()\n"},
    {"comparisons_pop_equal_priority", "1+2*3-4\n",
     "algtorpn.cpp:«TRACE_PHASE(\"convert(i_f, p_f): c = i_f[…»  convert(i_f, p_f): c = i_f[i] for i from 0 "
     "up to its NUL\n"
     "  algtorpn.cpp:«p_f[j++] = c;»  c='1' i=0  s []          u_f=0  p_f 1                     i_f "
     "1+2*3-4\u00b7              a digit goes to p_f\n"
     "    algtorpn.cpp:«s.top_t(tops, u_f);»  s []          u_f=1                                     "
     "top_t(x, u_f): the stack is empty, x stays as it was\n"
     "    algtorpn.cpp:«s.push(c);»#2  x='+'  s [+]         u_f=1                              push(x)\n"
     "  algtorpn.cpp:«s.push(c);»#2  c='+' i=1  s [+]         u_f=1  p_f 1                     i_f "
     "1+2*3-4\u00b7              an operator sends out each one on top that ranks as high, then waits\n"
     "  algtorpn.cpp:«p_f[j++] = c;»  c='2' i=2  s [+]         u_f=1  p_f 12                    i_f "
     "1+2*3-4\u00b7              a digit goes to p_f\n"
     "    algtorpn.cpp:«s.top_t(tops, u_f);»  x='+'  s [+]         u_f=0                              "
     "top_t(x, u_f) gives x\n"
     "  algtorpn.cpp:«} else {»  comp1='+' comp2='*' stacked=12 "
     "incoming=13  s [+]         u_f=0  p_f 12                    i_f 1+2*3-4\u00b7              compare2: "
     "stacked < incoming, comp1 stays\n"
     "    algtorpn.cpp:«s.push(c);»#2  x='*'  s [+*]        u_f=0                              push(x)\n"
     "  algtorpn.cpp:«s.push(c);»#2  c='*' i=3  s [+*]        u_f=0  p_f 12                    i_f "
     "1+2*3-4\u00b7              an operator sends out each one on top that ranks as high, then waits\n"
     "  algtorpn.cpp:«p_f[j++] = c;»  c='3' i=4  s [+*]        u_f=0  p_f 123                   i_f "
     "1+2*3-4\u00b7              a digit goes to p_f\n"
     "    algtorpn.cpp:«s.top_t(tops, u_f);»  x='*'  s [+*]        u_f=0                              "
     "top_t(x, u_f) gives x\n"
     "  algtorpn.cpp:«if (stacked >= incoming) {»  comp1='*' comp2='-' stacked=13 "
     "incoming=12  s [+*]        u_f=0  p_f 123                   i_f 1+2*3-4\u00b7              compare2: "
     "stacked >= incoming, comp1 goes first\n"
     "    algtorpn.cpp:«s.pop_t(tops, u_f);»#3  x='*'  s [+]         u_f=0                              "
     "pop_t(x, u_f) gives x\n"
     "    algtorpn.cpp:«s.top_t(tops, u_f);»#2  x='+'  s [+]         u_f=0                              "
     "top_t(x, u_f) gives x\n"
     "  algtorpn.cpp:«if (stacked >= incoming) {»  comp1='+' comp2='-' stacked=12 "
     "incoming=12  s [+]         u_f=0  p_f 123*                  i_f 1+2*3-4\u00b7              compare2: "
     "stacked >= incoming, comp1 goes first\n"
     "    algtorpn.cpp:«s.pop_t(tops, u_f);»#3  x='+'  s []          u_f=0                              "
     "pop_t(x, u_f) gives x\n"
     "    algtorpn.cpp:«s.top_t(tops, u_f);»#2  s []          u_f=1                                     "
     "top_t(x, u_f): the stack is empty, x stays as it was\n"
     "    algtorpn.cpp:«s.push(c);»#2  x='-'  s [-]         u_f=1                              push(x)\n"
     "  algtorpn.cpp:«s.push(c);»#2  c='-' i=5  s [-]         u_f=1  p_f 123*+                 i_f "
     "1+2*3-4\u00b7              an operator sends out each one on top that ranks as high, then waits\n"
     "  algtorpn.cpp:«p_f[j++] = c;»  c='4' i=6  s [-]         u_f=1  p_f 123*+4                i_f "
     "1+2*3-4\u00b7              a digit goes to p_f\n"
     "algtorpn.cpp:«TRACE_PHASE(\"convert(i_f, p_f): what sti…»  convert(i_f, p_f): what still waits on s "
     "goes to p_f, top first\n"
     "    algtorpn.cpp:«p_f[j++] = s.pop();»  x='-'  s []          u_f=1                              pop() "
     "gives x\n"
     "  algtorpn.cpp:«p_f[j++] = s.pop();»  p_f[j - 1]='-'  s []          u_f=1  p_f 123*+4-               "
     "i_f 1+2*3-4\u00b7              p_f[j++] = s.pop()\n"},
    {"close_on_empty_stack", ")1\n",
     "algtorpn.cpp:«TRACE_PHASE(\"convert(i_f, p_f): c = i_f[…»  convert(i_f, p_f): c = i_f[i] for i from 0 "
     "up to its NUL\n"
     "    algtorpn.cpp:«s.pop_t(tops, u_f);»  s []          u_f=1                                      "
     "pop_t(x, u_f): the stack is empty, x stays as it was\n"
     "  algtorpn.cpp:«s.pop_t(tops, u_f);»+4  c=')' i=0  s []          u_f=1  p_f                       i_f "
     ")1\u00b7                   a ')' sends out all above the nearest '(', and drops it\n"
     "  algtorpn.cpp:«p_f[j++] = c;»  c='1' i=1  s []          u_f=1  p_f 1                     i_f )1\u00b7 "
     "                  a digit goes to p_f\n"
     "algtorpn.cpp:«TRACE_PHASE(\"convert(i_f, p_f): what sti…»  convert(i_f, p_f): what still waits on s "
     "goes to p_f, top first\n"},
};

// A second fixture is needed because TestWithParam fixes one parameter type, and these rows are
// traced_run, not dialogue.
class algtorpn_trace : public testing::TestWithParam<traced_run> {};

// Where a row has to be rewritten, follow the stack. In "1+2*3-4", '-' comes in with 12 and meets
// '*' with 13, then '+' with 12; both satisfy stacked >= incoming and go out, '*' first. The next
// top_t finds the stack empty and sets u_f to 1, which ends the comparisons, and '-' is pushed. A
// push leaves u_f as it was, so the 1 stays in the lines after it. The rows also quote statements
// of algtorpn.cpp, so rewording one there may call for new text here.
TEST_P(algtorpn_trace, writes_each_step) { expect_trace("algtorpn", GetParam()); }

// The prefix "table" and the row name "close_on_empty_stack" are both used for the dialogues as
// well. They do not clash, since the suite name algtorpn_trace stands between them in the full
// test name.
INSTANTIATE_TEST_SUITE_P(table, algtorpn_trace, testing::ValuesIn(traces),
                         [](const testing::TestParamInfo<traced_run>& row) { return row.param.name; });

} // namespace
