// algtopn as its user meets it: one line typed, the exact bytes written back.

#include "dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals; // "..."s keeps a NUL inside; "\xe9"s + "1" ends the escape

// Everything algtopn writes: a line end, then all 20 positions of its result, the text
// first and NULs after it.
std::string prefix(const std::string& result) { return "\n" + result + nuls(20 - result.size()); }

const std::vector<dialogue> dialogues = {
    // Every operator goes in front of the character before it: equal ranks, grouped
    // from the right.
    {"one_operator", "a+b\n", prefix("+ab"), 0},
    {"product_after_sum", "a+b*c\n", prefix("+a*bc"), 0},
    {"sum_after_product", "a*b+c\n", prefix("*a+bc"), 0},
    {"grouped_from_the_right", "a-b-c\n", prefix("-a-bc"), 0},
    {"digits", "1+2*3\n", prefix("+1*23"), 0},
    {"all_five_operators", "a+b*c-d/e$f\n", prefix("+a*b-c/d$ef"), 0},
    {"lone_operand", "a\n", prefix("a"), 0},
    // Every other character is an operand and keeps its place.
    {"parentheses_are_operands", "(a+b)*c\n", prefix("(+ab*)c"), 0},
    {"blanks_are_operands", "a + b\n", prefix("a+  b"), 0},
    {"high_code_is_an_operand", "\xe9+b\n", prefix("+\xe9"s + "b"), 0},
    {"postfix_line", "ab+\n", prefix("a+b"), 0},
    // The character in front of an operator goes along unexamined, even an operator.
    {"operator_before_operator", "a+-b\n", prefix("a-+b"), 0},
    // An operator in the first position: NUL takes position 0 and the operator is lost.
    {"leading_operator_lost", "+ab\n", prefix(nuls(1) + "ab"), 0},
    {"lone_operator", "+\n", prefix(""), 0},
    // The line as read: 18 characters at most, and whatever the input gives.
    {"only_18_characters_read", "a+b*c-d/e$f+g*h-i/j\n", prefix("+a*b-c/d$e+f*g-h/i"), 0},
    {"empty_line", "\n", prefix(""), 0},
    {"no_input", "", prefix(""), 0},
    {"last_line_unended", "a+b", prefix("+ab"), 0},
};

class algtopn_dialogue : public testing::TestWithParam<dialogue> {};

TEST_P(algtopn_dialogue, writes_exactly) { expect_dialogue("algtopn", GetParam()); }

// End of input may come at any byte: mid-line, before the line end, before the key.
TEST_P(algtopn_dialogue, every_cut_ends) { expect_every_cut_ends("algtopn", GetParam().typed); }

// The trace goes to standard error alone: what the row writes and how it ends stay as they are.
TEST_P(algtopn_dialogue, trace_changes_no_output)
{
    expect_trace_changes_nothing("algtopn", GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(table, algtopn_dialogue, testing::ValuesIn(dialogues), row_name);

// ---- The trace -----------------------------------------------------------------------

// What --trace writes to standard error, after its legend: one row per step; characters
// that could drive a terminal are escaped.
const std::vector<traced_run> traces = {
    {"operators_change_places", "a*b+c\n",
     "algtopn.cpp:«TRACE_PHASE(\"one pass, c = t[i] for i fr…»  one pass, c = t[i] for i from n - 1 down to "
     "0, into ch from ch[n - 1] down: n=5\n"
     "  algtopn.cpp:«ch[j] = c;»+1  c='c' i=4  ch "
     "\u00b7\u00b7\u00b7\u00b7c\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7"
     "\u00b7\u00b7  t "
     "a*b+c\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7  s []  "
     "        any other character keeps its place\n"
     "    algtopn.cpp:«push(c, &s);»  c='+'  s [+]                                              push(c, s)\n"
     "    algtopn.cpp:«const signed char moved = static_cast<si…»  c='+'  s []                               "
     "                pop(s) gives c\n"
     "  algtopn.cpp:«ch[j] = moved;»+1  c='+' i=3  ch "
     "\u00b7\u00b7+"
     "bc\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7  t "
     "a*b+c\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7  s []  "
     "        an operator changes places with the character in front of it\n"
     "    algtopn.cpp:«push(c, &s);»  c='*'  s [*]                                              push(c, s)\n"
     "    algtopn.cpp:«const signed char moved = static_cast<si…»  c='*'  s []                               "
     "                pop(s) gives c\n"
     "  algtopn.cpp:«ch[j] = moved;»+1  c='*' i=1  ch "
     "*a+bc\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7  t "
     "a*b+c\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7  s []  "
     "        an operator changes places with the character in front of it\n"},
    {"leading_operator_lost", "+ab\n",
     "algtopn.cpp:«TRACE_PHASE(\"one pass, c = t[i] for i fr…»  one pass, c = t[i] for i from n - 1 down to "
     "0, into ch from ch[n - 1] down: n=3\n"
     "  algtopn.cpp:«ch[j] = c;»+1  c='b' i=2  ch "
     "\u00b7\u00b7b\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7"
     "\u00b7\u00b7  t "
     "+ab\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7"
     "\u00b7  s []          any other character keeps its place\n"
     "  algtopn.cpp:«ch[j] = c;»+1  c='a' i=1  ch "
     "\u00b7ab\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7"
     "\u00b7\u00b7  t "
     "+ab\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7"
     "\u00b7  s []          any other character keeps its place\n"
     "    algtopn.cpp:«push(c, &s);»  c='+'  s [+]                                              push(c, s)\n"
     "    algtopn.cpp:«const signed char moved = static_cast<si…»  c='+'  s []                               "
     "                pop(s) gives c\n"
     "  algtopn.cpp:«--j;»#3  c='+' i=0  ch "
     "\u00b7ab\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7"
     "\u00b7\u00b7  t "
     "+ab\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7"
     "\u00b7  s []          an operator first in the line has nothing in front of it: NUL goes to ch[0], and "
     "the operator is lost\n"},
    {"control_character_escaped", "\x1b+a\n",
     "algtopn.cpp:«TRACE_PHASE(\"one pass, c = t[i] for i fr…»  one pass, c = t[i] for i from n - 1 down to "
     "0, into ch from ch[n - 1] down: n=3\n"
     "  algtopn.cpp:«ch[j] = c;»+1  c='a' i=2  ch "
     "\u00b7\u00b7a\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7"
     "\u00b7\u00b7  t "
     "\\x1b+"
     "a\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7"
     "  s []          any other character keeps its place\n"
     "    algtopn.cpp:«push(c, &s);»  c='+'  s [+]                                              push(c, s)\n"
     "    algtopn.cpp:«const signed char moved = static_cast<si…»  c='+'  s []                               "
     "                pop(s) gives c\n"
     "  algtopn.cpp:«ch[j] = moved;»+1  c='+' i=1  ch "
     "+\\x1ba\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7"
     "\u00b7  t "
     "\\x1b+"
     "a\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7"
     "  s []          an operator changes places with the character in front of it\n"},
};

class algtopn_trace : public testing::TestWithParam<traced_run> {};

TEST_P(algtopn_trace, writes_each_step) { expect_trace("algtopn", GetParam()); }

INSTANTIATE_TEST_SUITE_P(table, algtopn_trace, testing::ValuesIn(traces),
                         [](const testing::TestParamInfo<traced_run>& row) { return row.param.name; });

} // namespace
