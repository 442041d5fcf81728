// pntoalg: rewrites a prefix expression of one-digit operands in infix form, with each
// pair of adjacent operands in parentheses.
//
//   $ printf '*+123\n' | pntoalg
//     please enter prefix:
//     infix is : (1+2)*3
//
//   $ printf '1+2\n' | pntoalg | tr '\0' '.'
//     please enter prefix:
//     infix is : 1
//     the folder is empty .+2
//
// Operands are the digits 0 to 8, operators the five characters * + - / $; any other
// character is passed over, and an operand just before it is lost. Operators carry no
// ranks, so the grouping written can differ from the line's: +-*1234 gives (1*2)-(3+4).
// The result is written while the line is scanned, so when an operand finds no operator
// waiting, the stack's message stands inside the result and a NUL, which a terminal
// shows as nothing, is written in the operator's place.

#include "character_classes.h"
#include "console.h"
#include "expression_line.h"
#include "program.h"
#include "stack.h"
#include "stack_trace.h"
#include "trace.h"

#include <cstdint>
#include <iostream>

namespace {

// Takes the newest waiting operator off s and writes it. On an empty stack pop has
// already written its message, and the NUL it gives takes the operator's place.
void write_popped(stack* s, const stack_call& call = STACK_CALL_SITE)
{
    const signed char ch = static_cast<signed char>(pop(s, call));
    std::cout << ch;
}

} // namespace

// What --help says of this program, and the name its messages go by.
const program_description this_program = {
    "pntoalg",
    "Rewrite a prefix expression in infix form, each pair of adjacent operands in\n"
    "parentheses.",
    "It reads the first 18 characters of one line. Operands are the digits 0 to 8,\n"
    "operators * + - / $. Any other character, a blank or a 9 too, writes nothing, and\n"
    "an operand just before it is lost. No line is refused.",
};

int main(int argc, char* argv[])
try {
    start_program(argc, argv, this_program);
    start_trace();
    signed char t[buffer_size] = {}; // the line: at most 18 characters, then a NUL
    stack s;
    const watched_stack watching_s{"s", &s};
    const watched_output watching_written;

    clrscr();
    null(&s);
    std::cout << "  please enter prefix: ";
    get_line(t, read_limit);
    const std::int16_t n = line_length(t);
    std::cout << "\n  infix is : ";

    // One pass from left to right: operators wait on s until an operand takes one.
    std::int16_t i = 0;
    const watched_buffer watching_t{"t", t, buffer_size, nullptr, {"i", &i}};
    TRACE_PHASE("one pass, c = t[i] for i from 0 up to n - 1, written as it goes", n);
    for (; i < n; ++i) {
        const signed char c = t[i];
        if (is_operator(c)) {
            push(c, &s);
            TRACE("an operator waits on s", c, i);
        } else if (is_operand(c)) {
            const signed char q = t[i + 1]; // the NUL that ends t when c is the last
            if (is_operand(q)) {
                // An operand pair: (c op q), then the operator waiting for the pair.
                std::cout << "(" << c;
                write_popped(&s);
                std::cout << q << ")";
                if (!empty(&s))
                    write_popped(&s);
                TRACE("an operand pair c q gives (c op q), then an operator if one waits", c, i, q);
                ++i;
            } else if (is_operator(q)) {
                // c is a left operand; its right one comes after q's own operands.
                std::cout << c;
                write_popped(&s);
                push(q, &s);
                TRACE("a left operand before the operator q gives c op, and q waits on s", c, i, q);
                ++i;
            } else if (q == 0) {
                // The last operand: whatever still waits goes in front of it.
                while (!empty(&s))
                    write_popped(&s);
                std::cout << c;
                TRACE("the last operand comes after all that waits on s", c, i);
            } else {
                // Before any other character c is lost, and that character is passed over.
                TRACE("an operand before neither operand nor operator is lost", c, i);
            }
        } else {
            TRACE("neither operand nor operator is passed over", c, i);
        }
    }

    getch();
    return finish_program(0);
} catch (...) {
    return report_failure();
}
