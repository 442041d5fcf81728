// rpntoalg: reads a postfix expression and writes it in infix form, with every pair of
// adjacent operands in parentheses.
//
//   $ printf '12+3*\n' | rpntoalg | tr '\0' '.'
//
//     please enter post fix:
//     in fix is: .............(1+2)*3
//
// Operands are the digits 0 to 8, operators are * + - / and $; anything else is passed
// over. Only the first 18 characters of the line are read. Operators carry no ranks: the
// text reads from left to right. The result is all 20 characters of the result buffer,
// so it stands right-aligned behind NUL characters (shown here as dots; a terminal shows
// nothing for them), and a longer text loses its leftmost characters. A pair of
// operands with no operator waiting for it gets a NUL in the operator's place, and the
// stack says "the folder is empty" at that moment. At a terminal the screen is cleared
// first and the program waits for a key at the end.

#include "character_classes.h"
#include "console.h"
#include "program.h"
#include "stack.h"

#include <cstdint>
#include <iostream>

// What --help says of this program, and the name its messages go by.
const program_description this_program = {
    "rpntoalg",
    "Rewrite a postfix expression in infix form, each pair of adjacent operands in\n"
    "parentheses.",
};

int main(int argc, char* argv[])
try {
    start_program(argc, argv, this_program);
    signed char t[20] = {};  // the line read
    signed char ch[20] = {}; // the result, all NUL to begin with
    stack s;

    clrscr();
    null(&s);
    std::cout << "\n  please enter post fix:";
    get_line(t, 19); // at most 18 characters, then a NUL: t[18] or earlier
    const std::int16_t n = line_length(t);

    // One pass, from the last character of the line to the first. Characters are placed
    // in ch from position 19 leftwards; one that would fall before position 0 is dropped,
    // but m goes down all the same.
    std::int16_t m = 19;
    auto place = [&ch, &m](signed char c) {
        if (m >= 0)
            ch[m] = c;
        --m;
    };
    for (std::int16_t i = static_cast<std::int16_t>(n - 1); i >= 0; --i) {
        const signed char c = t[i];
        if (is_operator(c)) {
            push(c, &s);
        } else if (is_operand(c)) {
            // The character in front of c; before position 0 there is none, which counts
            // as NUL: neither operand nor operator.
            const signed char p = i > 0 ? t[i - 1] : '\0';
            if (is_operand(p)) {
                // (p op c), preceded by the operator that joins it to the text on its
                // left, if one waits. On an empty stack pop writes its message and gives
                // NUL, which takes op's place.
                place(')');
                place(c);
                place(static_cast<signed char>(pop(&s)));
                place(p);
                place('(');
                if (!empty(&s))
                    place(static_cast<signed char>(pop(&s)));
                --i; // p is taken
            } else if (is_operator(p)) {
                // op c; p waits on the stack for the operand in front of it.
                place(c);
                if (!empty(&s))
                    place(static_cast<signed char>(pop(&s)));
                push(p, &s);
                --i; // p is taken
            }
            // Otherwise c has nothing usable in front of it and is lost.
        }
    }

    // All 20 positions, NULs included. Operators still on the stack are dropped.
    std::cout << "\n  in fix is: ";
    for (std::int16_t k = 0; k < 20; ++k)
        std::cout << ch[k];

    getch();
    return finish_program(0);
} catch (...) {
    return report_failure();
}
