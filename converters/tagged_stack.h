// The operator stack of algtorpn: a last-in-first-out store of characters with two tagged
// reads, which say through a flag whether there was anything to read.
//
// This class belongs to algtorpn alone. The other converters share a record that is also
// named stack (stack/stack.h); the two are different types and never meet in one program.
#pragma once

#include <cstdint>

// Last-in-first-out store of at most 50 characters, kept unchanged whatever their code.
// Invariant: -1 <= top <= 49; item[0..top] are the elements, item[0] the bottom one and
// item[top] the top one; the cells above top are stale and never read.
// Every operation takes constant time; the object holds its array and allocates nothing.
//
// Why the tagged reads report through a flag: in algtorpn an empty stack is no error but
// a normal state (an operator arrives with nothing waiting; a ')' finds no '('). The
// caller must decide what an empty stack means, so the read tells it, through u_f, and
// writes nothing: no message can land in the output, as the character stack's can in the
// other converters. x is left as it was, so the caller's variable never holds a made-up
// character.
class stack {
    static constexpr std::int16_t capacity = 50;

    std::int16_t top;
    signed char item[capacity];

public:
    // An empty stack.
    stack() : top(-1) {}

    // Puts x on top. Callers keep to 50 characters; should a 51st come all the same, it
    // is dropped and the stack stays as it was, rather than be written beyond item.
    void push(signed char x)
    {
        if (top == capacity - 1)
            return;
        ++top;
        item[top] = x;
    }

    // Takes the top character off and gives it. Callers pop only a stack that holds one;
    // an empty stack gives the character with code 0 and stays empty.
    signed char pop()
    {
        if (empty() == 1)
            return '\0';
        const signed char x = item[top];
        --top;
        return x;
    }

    // 1 when the stack holds nothing, else 0.
    std::int16_t empty() const { return top == -1 ? 1 : 0; }

    // The tagged reads, for a caller that cannot be sure the stack holds anything. Each
    // sets u_f to 1 when the stack is empty, leaving x as it was; else it gives the top
    // character in x and sets u_f to 0. pop_t takes the character off, top_t leaves it.
    void pop_t(signed char& x, std::int16_t& u_f)
    {
        if (empty() == 1) {
            u_f = 1;
            return;
        }
        x = pop();
        u_f = 0;
    }

    void top_t(signed char& x, std::int16_t& u_f)
    {
        if (empty() == 1) {
            u_f = 1;
            return;
        }
        x = item[top];
        u_f = 0;
    }
};
