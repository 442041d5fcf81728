// rpntoalg: reads a postfix expression and writes it in infix form, with every pair of
// adjacent operands in parentheses.
//
//   $ printf '12+3*\n' | rpntoalg | tr '\0' '.'
//
//     please enter post fix:
//     in fix is: .............(1+2)*3
//
// Operands are the digits 0 to 8, operators are * + - / and $; any other character is
// passed over, and an operand just after it is lost. Only the first 18 characters of
// the line are read. Operators carry no ranks: the text reads from left to right. The
// result is all 20 characters of the result buffer, so it stands right-aligned behind
// NUL characters (shown here as dots; a terminal shows nothing for them), and a longer
// text loses its leftmost characters. A pair of operands with no operator waiting for
// it gets a NUL in the operator's place, and the stack says "the folder is empty" at
// that moment. At a terminal the screen is cleared first and the program waits for a
// key at the end.

#include "character_classes.h"
#include "console.h"
#include "expression_line.h"
#include "program.h"
#include "right_aligned.h"
#include "stack.h"
#include "stack_trace.h"
#include "trace.h"

#include <cstdint>
#include <iostream>

// What --help says of this program, and the name its messages go by.
const program_description this_program = {
    "rpntoalg",
    "Rewrite a postfix expression in infix form, each pair of adjacent operands in\n"
    "parentheses.",
    "It reads the first 18 characters of one line. Operands are the digits 0 to 8,\n"
    "operators * + - / $. Any other character, a blank or a 9 too, writes nothing, and\n"
    "an operand just after it is lost. No line is refused.",
};

int main(int argc, char* argv[])
try {
    start_program(argc, argv, this_program);
    start_trace();
    signed char t[buffer_size] = {};  // the line read
    signed char ch[buffer_size] = {}; // the result, all NUL to begin with
    stack s;
    const watched_buffer watching_ch{"ch", ch, buffer_size};
    const watched_stack watching_s{"s", &s};

    clrscr();
    null(&s);
    std::cout << "\n  please enter post fix:";
    get_line(t, read_limit);
    const std::int16_t n = line_length(t);

    // One pass, from the last character of the line to the first, placing the infix
    // text into ch from its last position leftwards.
    right_aligned infix(ch);
    std::int16_t i = static_cast<std::int16_t>(n - 1);
    const watched_buffer watching_t{"t", t, buffer_size, nullptr, {"i", &i}};
    TRACE_PHASE("one pass, c = t[i] for i from n - 1 down to 0, into ch from its end leftwards", n);
    for (; i >= 0; --i) {
        const signed char c = t[i];
        if (is_operator(c)) {
            push(c, &s);
            TRACE("an operator waits on s", c, i);
        } else if (is_operand(c)) {
            const signed char p = character_at(t, i - 1); // the character in front of c
            if (is_operand(p)) {
                // (p op c), preceded by the operator that joins it to the text on its left.
                infix.place(')');
                infix.place(c);
                infix.place_popped(&s);
                infix.place(p);
                infix.place('(');
                infix.place_waiting(&s);
                TRACE("an operand pair p c gives (p op c), then the operator that joins it", c, i, p);
                --i; // p is taken
            } else if (is_operator(p)) {
                // op c; p waits on the stack for the operand in front of it.
                infix.place(c);
                infix.place_waiting(&s);
                push(p, &s);
                TRACE("an operand after the operator p gives op c, and p waits on s", c, i, p);
                --i; // p is taken
            } else {
                // Otherwise c has nothing usable in front of it and is lost.
                TRACE("an operand with neither operand nor operator in front is lost", c, i);
            }
        } else {
            TRACE("neither operand nor operator is passed over", c, i);
        }
    }

    // All 20 positions, NULs included. Operators still on the stack are dropped.
    std::cout << "\n  in fix is: ";
    for (std::int16_t k = 0; k < buffer_size; ++k)
        std::cout << ch[k];

    getch();
    return finish_program(0);
} catch (...) {
    return report_failure();
}
