// The trace table of the five converters that share the character stack: one row per
// step of a pass (console/trace.h).
#pragma once

#include "stack.h"
#include "stack_trace.h"
#include "trace.h"

#include <cstdint>
#include <string>

// A copy of a result buffer of 20 characters, drawn whole, a NUL as '·'.
struct buffer_picture {
    signed char ch[20];
};

inline void draw_value(std::string& out, const buffer_picture& picture)
{
    for (const signed char c : picture.ch)
        draw_cell(out, c);
}

inline buffer_picture picture_of_buffer(const signed char (&ch)[20])
{
    buffer_picture picture;
    std::copy(ch, ch + 20, picture.ch);
    return picture;
}

// A row: the character c the step read, the scan position i, the result buffer and the
// stack as the step left them, and what was done, followed by the step's events (its
// pushes and pops, and each character placed):
//
//     c='3' i=3  ch ··················*3  s [+]        operand after an operator: pop gives '*'; ...
inline void trace_row(signed char c, std::int16_t i, const signed char (&ch)[20], const stack& s,
                      const char* what)
{
    if (tracing())
        trace("c={} i={}  ch {}  s {}  {}", c, i, picture_of_buffer(ch), picture_of_stack(s), what);
}

// A row for a converter that writes its result as it scans: in place of a buffer, what
// the pass has written so far.
inline void trace_row(signed char c, std::int16_t i, const stack& s, const char* what)
{
    if (tracing())
        trace("c={} i={}  s {}  written {}  {}", c, i, picture_of_stack(s), output_of_phase(), what);
}
