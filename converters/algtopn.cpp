// algtopn: rewrites an infix expression in prefix form, with every operator taken as
// equal and grouped from the right.
//
//   $ printf 'a*b+c\n' | algtopn | tr '\0' '.'
//
//   *a+bc...............
//
// There is no prompt: the program waits for the line at once. Scanning the line from its
// last character to its first, it moves each of the operators * + - / $ in front of the
// character before it; every other character is an operand and keeps its place. Grouped
// from the right, a*b+c stands for a*(b+c). The result takes as many positions as the
// line has characters, and all 20 positions of the result buffer are written, the rest
// as NULs, which a terminal shows as nothing.

#include "character_classes.h"
#include "console.h"
#include "expression_line.h"
#include "program.h"
#include "stack.h"
#include "stack_trace.h"
#include "trace.h"

#include <cstdint>
#include <iostream>

// What --help says of this program, and the name its messages go by.
const program_description this_program = {
    "algtopn",
    "Rewrite an infix expression in prefix form, every operator moved in front of the\n"
    "character before it.",
    "It reads the first 18 characters of one line, with no prompt. Operators are\n"
    "* + - / $, and every other character, a blank too, is an operand. No line is\n"
    "refused.",
};

int main(int argc, char* argv[])
try {
    start_program(argc, argv, this_program);
    start_trace();
    signed char ch[buffer_size] = {}; // the result: positions 0 to n - 1, then NULs
    signed char t[buffer_size] = {};  // the line: at most 18 characters, then a NUL
    stack s;
    const watched_buffer watching_ch{"ch", ch, buffer_size};
    const watched_stack watching_s{"s", &s};

    clrscr();
    null(&s);
    get_line(t, read_limit);
    const std::int16_t n = line_length(t);

    // i scans t and j fills ch, both from the end. They stay equal at the top of the
    // loop, so a character keeps its position unless an operator stands after it.
    std::int16_t i = static_cast<std::int16_t>(n - 1);
    std::int16_t j = i;
    const watched_buffer watching_t{"t", t, buffer_size, nullptr, {"i", &i}};
    TRACE_PHASE("one pass, c = t[i] for i from n - 1 down to 0, into ch from ch[n - 1] down", n);
    while (i >= 0) {
        const signed char c = t[i];
        if (is_operator(c)) {
            // The operator changes places with the character in front of it, which is
            // taken along unexamined.
            push(c, &s);
            --i;
            // An operator in the first position has nothing in front of it: the missing
            // character counts as NUL, and the operator, due before position 0, is lost.
            ch[j] = character_at(t, i);
            --j;
            const signed char moved = static_cast<signed char>(pop(&s));
            if (j >= 0) {
                ch[j] = moved;
                --j;
                TRACE("an operator changes places with the character in front of it", c,
                      shown_as{"i", i + 1});
            } else {
                --j;
                TRACE("an operator first in the line has nothing in front of it: NUL goes to ch[0], "
                      "and the operator is lost",
                      c, shown_as{"i", i + 1});
            }
        } else {
            ch[j] = c;
            --j;
            TRACE("any other character keeps its place", c, i);
        }
        --i;
    }

    std::cout << "\n";
    for (const signed char c : ch)
        std::cout << c;
    getch();
    return finish_program(0);
} catch (...) {
    return report_failure();
}
