// The result buffer of the two postfix converters, filled from its right end.
#pragma once

#include "expression_line.h"
#include "stack.h"

#include <cstdint>

// Places characters into a result buffer of buffer_size characters from its last
// position leftwards, so the text built stands right-aligned behind whatever the buffer
// held before (NULs, in the converters).
// Invariant: m is the position the next character goes to. It starts at the last
// position and goes down by one with every character placed, below 0 too: a character
// due before position 0 is dropped, and the text loses its leftmost characters rather
// than be written outside the buffer.
class right_aligned {
public:
    explicit right_aligned(signed char* buffer) : ch(buffer) {}

    void place(signed char c)
    {
        if (m >= 0)
            ch[m] = c;
        --m;
    }

    // Places the character that pop gives: on an empty stack pop writes its message and
    // gives NUL, which then stands in the operator's place. The pop is the caller's.
    void place_popped(stack* s, const stack_call& call = STACK_CALL_SITE)
    {
        place(static_cast<signed char>(pop(s, call)));
    }

    // Places the operator that joins the text just placed to the text on its left, if
    // one waits on s; with none waiting, nothing.
    void place_waiting(stack* s, const stack_call& call = STACK_CALL_SITE)
    {
        if (!empty(s))
            place_popped(s, call);
    }

private:
    signed char* ch;
    std::int16_t m = buffer_size - 1;
};
