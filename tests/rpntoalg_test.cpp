// rpntoalg as its user meets it in a pipe: one line typed, the exact bytes written back.
// In a pipe nothing is cleared, no key is awaited and the typed line is not echoed, so
// the output is the prompt, any stack messages, and the result line.

#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals; // "..."s keeps a NUL inside; "\xe9"s + "1" ends the escape

const std::string prompt = "\n  please enter post fix:";
const std::string empty_pop = "\n  the folder is empty ";

struct dialogue {
    const char* name;
    std::string typed;
    std::string messages; // written between the prompt and the result header
    std::string infix;    // the 20 characters after "\n  in fix is: "
};

void PrintTo(const dialogue& d, std::ostream* os) { *os << d.name; }

std::string written(const dialogue& d) { return prompt + d.messages + "\n  in fix is: " + d.infix; }

const std::vector<dialogue> dialogues = {
    // Well-formed lines: each operand pair in parentheses, operators without ranks.
    {"one_operator", "12+\n", "", nuls(15) + "(1+2)"},
    {"dollar", "88$\n", "", nuls(15) + "(8$8)"},
    {"operand_after_operator", "12+3*\n", "", nuls(13) + "(1+2)*3"},
    {"two_pairs", "12+34+*\n", "", nuls(9) + "(1+2)*(3+4)"},
    {"pair_after_operand", "12+3*45+-\n", "", nuls(7) + "(1+2)*3-(4+5)"},
    {"three_pairs", "12+34+*56+-\n", "", nuls(3) + "(1+2)*(3+4)-(5+6)"},
    {"no_ranks", "12*3+4*\n", "", nuls(11) + "(1*2)+3*4"},
    {"crlf_line_end", "12+\r\n", "", nuls(15) + "(1+2)"},

    // Operands lost: at position 0 with nothing in front, or behind something that is
    // neither operand nor operator.
    {"leading_operand_lost", "123*+\n", "", nuls(14) + "+(2*3)"},
    {"leading_operand_lost_then_more", "123*+4-\n", "", nuls(12) + "+(2*3)-4"},
    {"operand_behind_blank_lost", "12 + 3 *\n", "", nuls(14) + "*(1+2)"},
    {"operator_at_position_0", "+1\n", "", nuls(19) + "1"},
    {"one_operand", "5\n", "", nuls(20)},
    {"letters_are_not_operands", "ab+\n", "", nuls(20)},
    {"nine_is_not_an_operand", "19+\n", "", nuls(20)},

    // An operand pair with no operator waiting: the message at the empty pop, and a NUL
    // in the operator's place.
    {"pair_without_operator", "12\n", empty_pop, nuls(15) + "(1" + nuls(1) + "2)"},
    {"second_pair_without_operator", "12+34\n", empty_pop, nuls(10) + "(1+2)(3" + nuls(1) + "4)"},

    // A text longer than 20 characters loses its leftmost ones.
    {"result_buffer_overflow", "12+34+*56+78+*+\n", "", "2)*(3+4)+(5+6)*(7+8)"},
    {"overflow_with_empty_pops", "121212121212121212\n", repeated(empty_pop, 9),
     repeated("(1"s + nuls(1) + "2)", 4)},

    // Characters with codes 128 to 255 are neither operators nor operands, not even
    // those whose low seven bits are: 0xab is not '+', 0xb1 and 0xb2 are not '1' and '2'.
    {"high_code_passed_over", "12\xe9+\n", "", nuls(15) + "(1+2)"},
    {"high_code_is_not_an_operator", "12\xab\n", empty_pop, nuls(15) + "(1" + nuls(1) + "2)"},
    {"high_codes_are_not_operands", "\xb1\xb2+\n", "", nuls(20)},
    {"operand_behind_high_code_lost", "\xe9"s + "1+\n", "", nuls(20)},
    // A NUL typed in the line ends it: what follows is read but never looked at.
    {"typed_nul_ends_the_line", "12\0+\n"s, empty_pop, nuls(15) + "(1" + nuls(1) + "2)"},

    // Only 18 characters of a longer line are read.
    {"nineteen_characters", "12+3*4-5+6/7*8-1+2*\n", "", "(1+2)*3-4+5/6*7-8+12"},
    {"long_line_then_more_lines", "12+3*4-5+6/7*8-1+2*3+4*5-\n12+\n", "", "(1+2)*3-4+5/6*7-8+12"},

    // An empty line, and the end of input before or inside the line.
    {"empty_line", "\n", "", nuls(20)},
    {"no_input", "", "", nuls(20)},
    {"line_without_line_end", "12+3*", "", nuls(13) + "(1+2)*3"},
};

class rpntoalg_dialogue : public testing::TestWithParam<dialogue> {};

TEST_P(rpntoalg_dialogue, writes_exactly)
{
    const dialogue& d = GetParam();
    ASSERT_EQ(d.infix.size(), 20u) << "the table's result must have 20 characters";
    expect_run("rpntoalg", d.typed, written(d), 0);
}

// End of input may come at any byte: mid-line, before the line end, before the key.
TEST_P(rpntoalg_dialogue, every_cut_ends) { expect_every_cut_ends("rpntoalg", GetParam().typed); }

// The trace goes to standard error alone: what the row writes and how it ends stay as they are.
TEST_P(rpntoalg_dialogue, trace_changes_no_output)
{
    expect_trace_changes_nothing("rpntoalg", GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(table, rpntoalg_dialogue, testing::ValuesIn(dialogues),
                         [](const testing::TestParamInfo<dialogue>& row) { return row.param.name; });

// ---- The trace -----------------------------------------------------------------------

// What --trace writes to standard error, after its legend: one row per step, with every
// character placed.
const std::vector<traced_run> traces = {
    {"pair_and_operand_after_operator", "12+3*\n",
     "rpntoalg.cpp:«TRACE_PHASE(\"one pass, c = t[i] for i fr…»  one pass, c = t[i] for i from n - 1 down to "
     "0, into ch from its end leftwards: n=5\n"
     "    rpntoalg.cpp:«push(c, &s);»  c='*'  s [*]                                             push(c, s)\n"
     "  rpntoalg.cpp:«push(c, &s);»  c='*' i=4  ch "
     "\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7"
     "\u00b7\u00b7\u00b7  s [*]                an operator waits on s\n"
     "    rpntoalg.cpp:«infix.place_waiting(&s);»#2  c='*'  s []                                             "
     " pop(s) gives c\n"
     "    rpntoalg.cpp:«push(p, &s);»  c='+'  s [+]                                             push(c, s)\n"
     "  rpntoalg.cpp:«infix.place(c);»#2+2  c='3' i=3 p='+'  ch "
     "\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7"
     "\u00b7*3  s [+]         an operand after the operator p gives op c, and p waits on s\n"
     "    rpntoalg.cpp:«infix.place_popped(&s);»  c='+'  s []                                              "
     "pop(s) gives c\n"
     "  rpntoalg.cpp:«infix.place(')');»+5  c='2' i=1 p='1'  ch "
     "\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7(1+2)*3  s []          "
     "an operand pair p c gives (p op c), then the operator that joins it\n"},
    {"placements_dropped_before_position_0", "12+34+*56+78+*+\n",
     "rpntoalg.cpp:«TRACE_PHASE(\"one pass, c = t[i] for i fr…»  one pass, c = t[i] for i from n - 1 down to "
     "0, into ch from its end leftwards: n=15\n"
     "    rpntoalg.cpp:«push(c, &s);»  c='+'  s [+]                                             push(c, s)\n"
     "  rpntoalg.cpp:«push(c, &s);»  c='+' i=14  ch "
     "\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7"
     "\u00b7\u00b7\u00b7  s [+]               an operator waits on s\n"
     "    rpntoalg.cpp:«push(c, &s);»  c='*'  s [+*]                                            push(c, s)\n"
     "  rpntoalg.cpp:«push(c, &s);»  c='*' i=13  ch "
     "\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7"
     "\u00b7\u00b7\u00b7  s [+*]              an operator waits on s\n"
     "    rpntoalg.cpp:«push(c, &s);»  c='+'  s [+*+]                                           push(c, s)\n"
     "  rpntoalg.cpp:«push(c, &s);»  c='+' i=12  ch "
     "\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7"
     "\u00b7\u00b7\u00b7  s [+*+]             an operator waits on s\n"
     "    rpntoalg.cpp:«infix.place_popped(&s);»  c='+'  s [+*]                                            "
     "pop(s) gives c\n"
     "    rpntoalg.cpp:«infix.place_waiting(&s);»  c='*'  s [+]                                             "
     "pop(s) gives c\n"
     "  rpntoalg.cpp:«infix.place(')');»+5  c='8' i=11 p='7'  ch "
     "\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7*(7+8)  s [+]      "
     "   an operand pair p c gives (p op c), then the operator that joins it\n"
     "    rpntoalg.cpp:«push(c, &s);»  c='+'  s [++]                                            push(c, s)\n"
     "  rpntoalg.cpp:«push(c, &s);»  c='+' i=9  ch "
     "\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7*(7+8)  s [++]     "
     "          an operator waits on s\n"
     "    rpntoalg.cpp:«infix.place_popped(&s);»  c='+'  s [+]                                             "
     "pop(s) gives c\n"
     "    rpntoalg.cpp:«infix.place_waiting(&s);»  c='+'  s []                                              "
     "pop(s) gives c\n"
     "  rpntoalg.cpp:«infix.place(')');»+5  c='6' i=8 p='5'  ch "
     "\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7+(5+6)*(7+8)  s []          an operand pair p c gives "
     "(p op c), then the operator that joins it\n"
     "    rpntoalg.cpp:«push(c, &s);»  c='*'  s [*]                                             push(c, s)\n"
     "  rpntoalg.cpp:«push(c, &s);»  c='*' i=6  ch "
     "\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7+(5+6)*(7+8)  s [*]                an operator waits "
     "on s\n"
     "    rpntoalg.cpp:«push(c, &s);»  c='+'  s [*+]                                            push(c, s)\n"
     "  rpntoalg.cpp:«push(c, &s);»  c='+' i=5  ch "
     "\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7+(5+6)*(7+8)  s [*+]               an operator waits "
     "on s\n"
     "    rpntoalg.cpp:«infix.place_popped(&s);»  c='+'  s [*]                                             "
     "pop(s) gives c\n"
     "    rpntoalg.cpp:«infix.place_waiting(&s);»  c='*'  s []                                              "
     "pop(s) gives c\n"
     "  rpntoalg.cpp:«infix.place(')');»+5  c='4' i=4 p='3'  ch \u00b7\u00b7*(3+4)+(5+6)*(7+8)  s []         "
     " an operand pair p c gives (p op c), then the operator that joins it\n"
     "    rpntoalg.cpp:«push(c, &s);»  c='+'  s [+]                                             push(c, s)\n"
     "  rpntoalg.cpp:«push(c, &s);»  c='+' i=2  ch \u00b7\u00b7*(3+4)+(5+6)*(7+8)  s [+]                an "
     "operator waits on s\n"
     "    rpntoalg.cpp:«infix.place_popped(&s);»  c='+'  s []                                              "
     "pop(s) gives c\n"
     "  rpntoalg.cpp:«infix.place(')');»+5  c='2' i=1 p='1'  ch 2)*(3+4)+(5+6)*(7+8)  s []          an "
     "operand pair p c gives (p op c), then the operator that joins it\n"},
};

class rpntoalg_trace : public testing::TestWithParam<traced_run> {};

TEST_P(rpntoalg_trace, writes_each_step) { expect_trace("rpntoalg", GetParam()); }

INSTANTIATE_TEST_SUITE_P(table, rpntoalg_trace, testing::ValuesIn(traces),
                         [](const testing::TestParamInfo<traced_run>& row) { return row.param.name; });

} // namespace
