// answer_algtorpn_right: algtorpn with operators of equal priority grouped from the right.
//
//   $ printf '1-2-3\n' | answer_algtorpn_right
//
//     please enter infix :
//     postfix is: 1 2 3 - -
//
// The program is converters/algtorpn.cpp with one change, in compare2: a stacked operator
// goes to the output before the incoming one only when it ranks strictly higher. So 1-2-3
// stands for 1-(2-3), where algtorpn, which pops on equal priority too, gives 1 2 - 3 -.

#include "console.h"
#include "program.h"
#include "tagged_stack.h"
#include "tagged_stack_trace.h"
#include "trace.h"

#include <cstdint>
#include <iostream>

namespace {

// Room for a line of 49 characters and its NUL. The result never needs more: each
// character read puts at most one character into it, and a ')' none.
constexpr std::int16_t line_size = 50;

// The tables of compare2: the characters that have a priority, and in iscomp, at the same
// position, the priority of each. '(' ranks below every operator, so that no operator
// takes it off the stack: only its ')' or the end of the line does.
const signed char comp[7] = "(+-*/%";
const std::int8_t iscomp[6] = {0, 12, 12, 13, 13, 13};

// The priority of every character missing from comp: above all operators, so that a
// letter or a blank on the stack goes out at the next operator, as an operand would.
constexpr std::int8_t unlisted_priority = 14;

// 1 when sym is a digit, '0' to '9', else 0. Characters are signed 8-bit, so codes 128
// to 255 are negative here and are no digits.
std::int16_t compare(signed char sym) { return sym >= '0' && sym <= '9' ? 1 : 0; }

// The priority of c. The search stops at the NUL of comp: a NUL is not listed either, so
// no position beyond iscomp is ever looked up.
std::int8_t priority(signed char c)
{
    for (std::int16_t p = 0; comp[p] != '\0'; ++p) {
        if (comp[p] == c)
            return iscomp[p];
    }
    return unlisted_priority;
}

// 1 when comp1, the character on top of the stack, goes to the output before comp2, the
// incoming operator, else 0. The answer: > in place of >=. On equal priority the stacked
// operator now waits, so the later one goes out first and 1-2-3 groups from the right.
std::int16_t compare2(signed char comp1, signed char comp2)
{
    // Widened: std::int8_t is a character type, and a priority is a number.
    const std::int16_t stacked = std::int16_t{priority(comp1)};
    const std::int16_t incoming = std::int16_t{priority(comp2)};
    std::int16_t goes_first = 0;
    if (stacked > incoming) {
        TRACE("compare2: stacked > incoming, comp1 goes first", comp1, comp2, stacked, incoming);
        goes_first = 1;
    } else {
        TRACE("compare2: stacked <= incoming, comp1 stays", comp1, comp2, stacked, incoming);
    }
    return goes_first;
}

// Writes the postfix form of the NUL-terminated infix text i_f into p_f, NUL-terminated.
// Operators and '(' wait on the stack until their place in the output is known.
void convert(const signed char* i_f, signed char* p_f)
{
    std::int16_t j = 0;
    stack s;
    signed char tops = '\0';
    std::int16_t u_f = 0;
    const watched_tagged_stack watching_s{"s", &s, &u_f};
    const watched_buffer watching_p_f{"p_f", p_f, line_size, &j};
    std::int16_t i = 0;
    const watched_buffer watching_i_f{"i_f", i_f, line_size, up_to_its_nul, {"i", &i}};
    TRACE_PHASE("convert(i_f, p_f): c = i_f[i] for i from 0 up to its NUL");
    for (; i_f[i] != '\0'; ++i) {
        const signed char c = i_f[i];
        if (compare(c) == 1) {
            p_f[j++] = c;
            TRACE("a digit goes to p_f", c, i);
        } else if (c == '(') {
            s.push(c);
            TRACE("a '(' waits on s", c, i);
        } else if (c == ')') {
            // Out goes everything above the nearest '(', which is dropped with the ')'.
            // Without a '(' the stack runs empty first, and the ')' is dropped alone.
            s.pop_t(tops, u_f);
            while (u_f == 0 && tops != '(') {
                p_f[j++] = tops;
                s.pop_t(tops, u_f);
            }
            TRACE("a ')' sends out all above the nearest '(', and drops it", c, i);
        } else {
            // An operator first sends out every stacked one that ranks higher.
            s.top_t(tops, u_f);
            while (u_f == 0 && compare2(tops, c) == 1) {
                s.pop_t(tops, u_f);
                p_f[j++] = tops;
                s.top_t(tops, u_f);
            }
            s.push(c);
            TRACE("an operator sends out each one on top that ranks higher, then waits", c, i);
        }
    }
    // What still waits comes out in stack order, an unmatched '(' with the rest.
    TRACE_PHASE("convert(i_f, p_f): what still waits on s goes to p_f, top first");
    while (s.empty() == 0) {
        p_f[j++] = s.pop();
        TRACE("p_f[j++] = s.pop()", p_f[j - 1]);
    }
    p_f[j] = '\0';
}

} // namespace

// What --help says of this program, and the name its messages go by.
const program_description this_program = {
    "answer_algtorpn_right",
    "Rewrite an infix expression with parentheses in postfix form, by the priorities\n"
    "of its operators, equal ones grouped from the right.",
    "It reads the first 49 characters of one line. Operands are the digits, operators\n"
    "+ - * / %, with ( and ) to group; any other character, a blank or a letter too,\n"
    "acts as an operand. No line is refused.",
};

int main(int argc, char* argv[])
try {
    start_program(argc, argv, this_program);
    start_trace();
    signed char i_f[line_size];
    signed char p_f[line_size];
    clrscr();
    std::cout << "\n  please enter infix :";
    // The rest of a longer line stays unread. At the end of input the line is what came
    // before it, possibly nothing.
    get_line(i_f, line_size);
    convert(i_f, p_f);
    std::cout << "\n  postfix is:";
    for (std::int16_t i = 0; p_f[i] != '\0'; ++i)
        std::cout << ' ' << p_f[i];
    getch();
    return finish_program(0);
} catch (...) {
    return report_failure();
}
