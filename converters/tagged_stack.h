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
    // Where an operation was called from, as the compiler fills it in by default.
    struct call {
        const char* file;
        int line;
        const char* function;
    };
// (A braced list: g++ gives the caller's place only so.)
#define TAGGED_STACK_CALL_SITE                                                                               \
    {                                                                                                        \
        __builtin_FILE(), __builtin_LINE(), __builtin_FUNCTION()                                             \
    }

    // What an operation did, for a program that shows the stack at work: null unless the
    // program sets it, and then called after each operation with the stack as it left it,
    // the character pushed or given and the flag. The stack itself shows nothing.
    enum class operation { push, pop, pop_t, top_t };
    static inline void (*observer)(const stack& s, operation done, signed char x, std::int16_t u_f,
                                   const call& caller) = nullptr;

    // An empty stack.
    stack() : top(-1) {}

    // Puts x on top. Callers keep to 50 characters; should a 51st come all the same, it
    // is dropped and the stack stays as it was, rather than be written beyond item.
    void push(signed char x, const call& caller = TAGGED_STACK_CALL_SITE)
    {
        if (top != capacity - 1) {
            ++top;
            item[top] = x;
        }
        observe(operation::push, x, 0, caller);
    }

    // Takes the top character off and gives it. Callers pop only a stack that holds one;
    // an empty stack gives the character with code 0 and stays empty.
    signed char pop(const call& caller = TAGGED_STACK_CALL_SITE)
    {
        const signed char x = take();
        observe(operation::pop, x, 0, caller);
        return x;
    }

    // 1 when the stack holds nothing, else 0.
    std::int16_t empty() const { return top == -1 ? 1 : 0; }

    // The tagged reads, for a caller that cannot be sure the stack holds anything. Each
    // sets u_f to 1 when the stack is empty, leaving x as it was; else it gives the top
    // character in x and sets u_f to 0. pop_t takes the character off, top_t leaves it.
    void pop_t(signed char& x, std::int16_t& u_f, const call& caller = TAGGED_STACK_CALL_SITE)
    {
        if (empty() == 1) {
            u_f = 1;
        } else {
            x = take();
            u_f = 0;
        }
        observe(operation::pop_t, x, u_f, caller);
    }

    void top_t(signed char& x, std::int16_t& u_f, const call& caller = TAGGED_STACK_CALL_SITE)
    {
        if (empty() == 1) {
            u_f = 1;
        } else {
            x = item[top];
            u_f = 0;
        }
        observe(operation::top_t, x, u_f, caller);
    }

private:
    signed char take()
    {
        if (empty() == 1)
            return '\0';
        const signed char x = item[top];
        --top;
        return x;
    }

    void observe(operation done, signed char x, std::int16_t u_f, const call& caller) const
    {
        if (observer != nullptr)
            observer(*this, done, x, u_f, caller);
    }
};
