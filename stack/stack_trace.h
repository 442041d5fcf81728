// A drawing of the character stack for the trace (console/trace.h).
#pragma once

#include "stack.h"
#include "trace.h"

#include <string>

// A copy of the stack, drawn bottom to top between brackets and padded to a column:
//
//     [+*]
//
// It is a copy, so that a step kept for later shows the stack as it was then.
struct stack_picture {
    stack copy;
};

inline stack_picture picture_of_stack(const stack& s) { return {s}; }

inline void draw_value(std::string& out, const stack_picture& picture)
{
    constexpr std::size_t column = 10; // most stacks a learner types fit in it
    const std::size_t before = out.size();
    out += '[';
    for (std::int16_t k = 0; k <= picture.copy.top; ++k)
        draw_cell(out, picture.copy.x[k]);
    out += ']';
    if (out.size() - before < column)
        out.append(column - (out.size() - before), ' ');
}
