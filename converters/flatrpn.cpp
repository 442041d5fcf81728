// flatrpn: writes an expression again in postfix order, found in one pass from left to
// right with no priorities.
//
//   $ printf '1+2*3\n' | flatrpn
//     please enter prefix: 12+3*
//
// Operands are the digits 0 to 8, copied as they come; the operators * + - / $ wait on a
// stack. Each run of operands, but one at the very start of the line, is followed by the
// operator read most recently and not yet written, so a chain such as 1+2*3 keeps its
// operators in the order typed, and a prefix line with one operator, +12, gives 12+ as
// well. Operators still waiting when the line ends are not written. Any other character
// is passed over: 1 + 2 gives 12+.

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

// Writes the run of operands that starts at t[i] and gives the position after it. The NUL
// that ends t ends every run.
std::int16_t write_operand_run(const signed char* t, std::int16_t i)
{
    while (is_operand(t[i])) {
        std::cout << t[i];
        ++i;
    }
    return i;
}

} // namespace

// What --help says of this program, and the name its messages go by.
const program_description this_program = {
    "flatrpn",
    "Rewrite an expression in postfix order, in one pass from left to right and\n"
    "without priorities.",
    "It reads the first 18 characters of one line. Operands are the digits 0 to 8,\n"
    "operators * + - / $; any other character, a blank or a 9 too, is passed over.\n"
    "No line is refused.",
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

    // A run at the very start has no operator to follow it.
    TRACE_PHASE("one pass, c = t[i] for i from 0 up to n - 1, written as it goes", n);
    std::int16_t i = write_operand_run(t, 0);
    const watched_buffer watching_t{"t", t, buffer_size, nullptr, {"i", &i}};
    if (i > 0)
        TRACE("the operands at the start of the line, up to t[i - 1], are written alone", i);
    while (i < n) {
        const signed char c = t[i];
        if (is_operator(c)) {
            push(c, &s);
            TRACE("an operator waits on s", c, i);
            ++i;
        } else if (is_operand(c)) {
            const std::int16_t run = i;
            i = write_operand_run(t, i);
            // With no operator waiting, pop writes its message and the NUL it gives
            // is written in the operator's place.
            const signed char ch = static_cast<signed char>(pop(&s));
            std::cout << ch;
            TRACE("the run of operands from c up to t[i - 1] is written, then the operator popped", c,
                  shown_as{"i", run});
        } else {
            TRACE("neither operand nor operator is passed over", c, i);
            ++i; // a '9', a letter, a blank or any other character is passed over
        }
    }

    getch();
    return finish_program(0);
} catch (...) {
    return report_failure();
}
