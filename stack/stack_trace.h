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
    draw_stack_cells(out, picture.copy.x, static_cast<std::size_t>(picture.copy.top + 1));
}
