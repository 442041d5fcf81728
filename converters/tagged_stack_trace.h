// A drawing of algtorpn's tagged operator stack for the trace (console/trace.h).
#pragma once

#include "tagged_stack.h"
#include "trace.h"

#include <algorithm>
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
    stack copy = picture.copy;
    signed char bottom_first[50];
    std::size_t count = 0;
    while (copy.empty() == 0 && count < sizeof bottom_first)
        bottom_first[count++] = copy.pop();
    std::reverse(bottom_first, bottom_first + count); // popped top first
    draw_stack_cells(out, bottom_first, count);
}
