// rpnsplit as its user meets it in a pipe: one line typed, the exact bytes written back.
// In a pipe nothing is cleared, no key is awaited and the typed line is not echoed, so
// the output is the prompt, any stack messages, and the two result lines.

#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals; // "..."s keeps a NUL inside; "\xe9"s + "1" ends the escape

const std::string prompt = "  please enter postfix: ";
const std::string empty_pop = "\n  the folder is empty ";

struct dialogue {
    const char* name;
    std::string typed;
    std::string messages; // written between the prompt and the infix header
    std::string infix;    // the 20 characters after "\n  infix is :"
    std::string prefix;   // what follows "\n  prefix is:  "
};

void PrintTo(const dialogue& d, std::ostream* os) { *os << d.name; }

std::string written(const dialogue& d)
{
    return prompt + d.messages + "\n  infix is :" + d.infix + "\n" + "\n  prefix is:  " + d.prefix;
}

const std::vector<dialogue> dialogues = {
    // Well-formed lines: infix without parentheses, then every operator moved in front
    // of the operand before it.
    {"one_operator", "12+\n", "", nuls(17) + "1+2", "+21"},
    {"minus", "12-\n", "", nuls(17) + "1-2", "-21"},
    {"dollar", "88$\n", "", nuls(17) + "8$8", "$88"},
    {"two_operators", "12+3*\n", "", nuls(15) + "1+2*3", "*3+21"},
    {"two_pairs", "12+34+*\n", "", nuls(13) + "1+2*3+4", "+4*3+21"},
    {"operands_in_a_row", "1234---\n", "", nuls(13) + "1-2-3-4", "-4-3-21"},
    {"nine_characters", "12+3*4-5+\n", "", nuls(11) + "1+2*3-4+5", "+5-4*3+21"},
    // The second line stops after n = 11 characters: the end of ch still holds infix text.
    {"eleven_characters", "12+34+*56+-\n", "", nuls(9) + "1+2*3+4-5+6", "+6-5+4*3+21"},
    {"blank_passed_over", "12 +\n", "", nuls(17) + "1+2", "+21"},
    {"crlf_line_end", "12+\r\n", "", nuls(17) + "1+2", "+21"},

    // Operands lost: at position 0 with nothing in front, or behind something that is
    // neither operand nor operator.
    {"leading_odd_operand_lost", "123++\n", "", nuls(16) + "+2+3", "+3+2"},
    {"infix_line", "1+2\n", "", nuls(19) + "2", "2"},
    {"operator_at_position_0", "+1\n", "", nuls(19) + "1", "1"},
    {"one_operand", "5\n", "", nuls(20), ""},
    {"letters_are_not_operands", "ab+\n", "", nuls(20), ""},
    {"nine_is_not_an_operand", "19+\n", "", nuls(20), ""},

    // An operand pair with no operator waiting: the message at the empty pop, and a NUL
    // in the operator's place, at which the second line ends.
    {"pair_without_operator", "12\n", empty_pop, nuls(17) + "1" + nuls(1) + "2", "2"},
    {"operator_before_the_pair", "+12\n", empty_pop, nuls(17) + "1" + nuls(1) + "2", "2"},
    {"second_pair_without_operator", "12+34\n", empty_pop, nuls(14) + "1+23" + nuls(1) + "4", "4"},

    // More than 20 characters placed: the leftmost are dropped. Nine empty pops.
    {"result_buffer_overflow", "121212121212121212\n", repeated(empty_pop, 9),
     nuls(1) + "2" + repeated("1"s + nuls(1) + "2", 6), "2"},

    // Characters with codes 128 to 255 are neither operators nor operands, not even
    // those whose low seven bits are: 0xab is not '+', 0xb1 and 0xb2 are not '1' and '2'.
    {"high_code_passed_over", "12\xe9+\n", "", nuls(17) + "1+2", "+21"},
    {"high_code_is_not_an_operator", "12\xab\n", empty_pop, nuls(17) + "1" + nuls(1) + "2", "2"},
    {"high_codes_are_not_operands", "\xb1\xb2+\n", "", nuls(20), ""},
    {"operand_behind_high_code_lost", "\xe9"s + "1+\n", "", nuls(20), ""},
    // A NUL typed in the line ends it: what follows is read but never looked at.
    {"typed_nul_ends_the_line", "12\0+\n"s, empty_pop, nuls(17) + "1" + nuls(1) + "2", "2"},

    // Only 18 characters of a longer line are read.
    {"nineteen_characters", "12+3*4-5+6/7*8-1+2*\n", "", nuls(2) + "1+2*3-4+5/6*7-8+12",
     "2+1-8*7/6+5-4*3+21"},
    {"long_line_then_more_lines", "12+3*4-5+6/7*8-1+2*3+4*5-\n12+\n", "", nuls(2) + "1+2*3-4+5/6*7-8+12",
     "2+1-8*7/6+5-4*3+21"},

    // An empty line, and the end of input before or inside the line.
    {"empty_line", "\n", "", nuls(20), ""},
    {"no_input", "", "", nuls(20), ""},
    {"line_without_line_end", "12+3*", "", nuls(15) + "1+2*3", "*3+21"},
};

class rpnsplit_dialogue : public testing::TestWithParam<dialogue> {};

TEST_P(rpnsplit_dialogue, writes_exactly)
{
    const dialogue& d = GetParam();
    ASSERT_EQ(d.infix.size(), 20u) << "the table's infix line must have 20 characters";
    expect_run("rpnsplit", d.typed, written(d), 0);
}

// End of input may come at any byte: mid-line, before the line end, before the key.
TEST_P(rpnsplit_dialogue, every_cut_ends) { expect_every_cut_ends("rpnsplit", GetParam().typed); }

// The trace goes to standard error alone: what the row writes and how it ends stay as they are.
TEST_P(rpnsplit_dialogue, trace_changes_no_output)
{
    expect_trace_changes_nothing("rpnsplit", GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(table, rpnsplit_dialogue, testing::ValuesIn(dialogues),
                         [](const testing::TestParamInfo<dialogue>& row) { return row.param.name; });

// ---- The trace -----------------------------------------------------------------------

// What --trace writes to standard error, after its legend: one row per step of both passes;
// a NUL is drawn as a dot.
const std::vector<traced_run> traces = {
    {"both_passes", "12+3*\n",
     "rpnsplit.cpp:«TRACE_PHASE(\"first pass, c = t[i] for i …»  first pass, c = t[i] for i from n - 1 down "
     "to 0, into ch from its end leftwards: n=5\n"
     "    rpnsplit.cpp:«push(c, &s);»  c='*'  s [*]                                             push(c, s)\n"
     "  rpnsplit.cpp:«push(c, &s);»  c='*' i=4  ch "
     "\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7"
     "\u00b7\u00b7\u00b7  s [*]                an operator waits on s\n"
     "    rpnsplit.cpp:«infix.place_waiting(&s);»#2  c='*'  s []                                             "
     " pop(s) gives c\n"
     "    rpnsplit.cpp:«push(p, &s);»  c='+'  s [+]                                             push(c, s)\n"
     "  rpnsplit.cpp:«infix.place(c);»#2+2  c='3' i=3 p='+'  ch "
     "\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7"
     "\u00b7*3  s [+]         an operand after the operator p gives op c, and p waits on s\n"
     "    rpnsplit.cpp:«infix.place_popped(&s);»  c='+'  s []                                              "
     "pop(s) gives c\n"
     "  rpnsplit.cpp:«infix.place(c);»+3  c='2' i=1 p='1'  ch "
     "\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b71+2*3  s []  "
     "        an operand pair p c gives p op c, then the operator that joins it\n"
     "  rpnsplit.cpp:«std::cout << \"\\n\";»  "
     "t=\"3*2+1\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\"  "
     "ch \u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b71+2*3  s "
     "[]          the infix line is written, and t holds it mirrored\n"
     "rpnsplit.cpp:«TRACE_PHASE(\"second pass, t[i] for i fro…»  second pass, t[i] for i from n - 1 down to "
     "0, into ch at the same positions: n=5\n"
     "  rpnsplit.cpp:«ch[j--] = t[i];»#2  c='1' i=4  ch "
     "\u00b7\u00b7\u00b7\u00b71\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b71+2*3  s []       "
     "         any other character is copied\n"
     "    rpnsplit.cpp:«push(t[i], &s);»  c='+'  s [+]                                            push(c, "
     "s)\n"
     "    rpnsplit.cpp:«ch[j--] = static_cast<signed char>(pop(&…»  c='+'  s []                              "
     "               pop(s) gives c\n"
     "  rpnsplit.cpp:«push(t[i], &s);»+3  c='+' i=3  ch "
     "\u00b7\u00b7+21\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b71+2*3  s []            an "
     "operator changes places with the character in front of it\n"
     "    rpnsplit.cpp:«push(t[i], &s);»  c='*'  s [*]                                            push(c, "
     "s)\n"
     "    rpnsplit.cpp:«ch[j--] = static_cast<signed char>(pop(&…»  c='*'  s []                              "
     "               pop(s) gives c\n"
     "  rpnsplit.cpp:«push(t[i], &s);»+3  c='*' i=1  ch "
     "*3+21\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b71+2*3  s []            an operator "
     "changes places with the character in front of it\n"},
    {"empty_pop", "12\n",
     "rpnsplit.cpp:«TRACE_PHASE(\"first pass, c = t[i] for i …»  first pass, c = t[i] for i from n - 1 down "
     "to 0, into ch from its end leftwards: n=2\n"
     "    rpnsplit.cpp:«infix.place_popped(&s);»  c='\\0'  s []                                             "
     "pop(s): the folder is empty, gives 0\n"
     "  rpnsplit.cpp:«infix.place(c);»+3  c='2' i=1 p='1'  ch "
     "\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b71"
     "\u00b72  s []          an operand pair p c gives p op c, then the operator that joins it\n"
     "  rpnsplit.cpp:«std::cout << \"\\n\";»  "
     "t="
     "\"2\u00b71\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7"
     "\u00b7\u00b7\"  ch "
     "\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b71"
     "\u00b72  s []          the infix line is written, and t holds it mirrored\n"
     "rpnsplit.cpp:«TRACE_PHASE(\"second pass, t[i] for i fro…»  second pass, t[i] for i from n - 1 down to "
     "0, into ch at the same positions: n=2\n"
     "  rpnsplit.cpp:«ch[j--] = t[i];»#2  c='\\0' i=1  ch "
     "\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b71"
     "\u00b72  s []               any other character is copied\n"
     "  rpnsplit.cpp:«ch[j--] = t[i];»#2  c='2' i=0  ch "
     "2\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b71"
     "\u00b72  s []                any other character is copied\n"},
};

class rpnsplit_trace : public testing::TestWithParam<traced_run> {};

TEST_P(rpnsplit_trace, writes_each_step) { expect_trace("rpnsplit", GetParam()); }

INSTANTIATE_TEST_SUITE_P(table, rpnsplit_trace, testing::ValuesIn(traces),
                         [](const testing::TestParamInfo<traced_run>& row) { return row.param.name; });

} // namespace
