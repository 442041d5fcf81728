// A drawing of algtorpn's tagged operator stack for the trace (console/trace.h).
#pragma once

#include "tagged_stack.h"
#include "trace.h"

#include <string>

// A copy of the stack, drawn bottom to top between brackets and padded to a column:
//
//     [(+*]
//
// It is a copy, so that a step kept for later shows the stack as it was then. The class
// shows its elements only through its operations, so the drawing pops them off the copy.
struct tagged_stack_picture {
    stack copy;
};

inline tagged_stack_picture picture_of_tagged_stack(const stack& s) { return {s}; }

inline void draw_value(std::string& out, const tagged_stack_picture& picture)
{
    constexpr std::size_t column = 10; // most stacks a learner types fit in it
    stack copy = picture.copy;
    signed char top_first[50];
    std::size_t count = 0;
    while (copy.empty() == 0 && count < sizeof top_first)
        top_first[count++] = copy.pop();
    const std::size_t before = out.size();
    out += '[';
    while (count > 0)
        draw_cell(out, top_first[--count]);
    out += ']';
    if (out.size() - before < column)
        out.append(column - (out.size() - before), ' ');
}
