// The character stack shared by five of the converters.
#pragma once

#include <cstdint>

// Last-in-first-out store of at most 100 characters, stored unchanged whatever their code.
// Invariant: -1 <= top <= 99; x[0..top] are the elements, x[0] the oldest and x[top] the
// newest; the cells above top are stale and never read.
// A stack has no valid state until null has been called on it. Every operation takes
// constant time and allocates nothing.
//
// Why an array and an index: a line has at most 18 characters, so 100 cells are more than
// any converter needs, and nothing is ever allocated. Why pop and top report trouble
// themselves: the stack writes its message to the console at once and gives the
// character with code 0, and the caller goes on as though it had got an operator. That is
// why "the folder is empty" can stand in the middle of a result, with a NUL where the
// operator was due. Both give a 16-bit value, the character widened with its sign, and
// every caller stores it back into a signed char, which gives the same character again.
struct stack {
    signed char x[100];
    std::int16_t top;
};

// Where an operation was called from: the caller's file, line and function, which the
// compiler fills in as the default argument of every operation that reports to an
// observer.
struct stack_call {
    const char* file;
    int line;
    const char* function;
};
// (A braced list: g++ gives the caller's place only so.)
#define STACK_CALL_SITE                                                                                      \
    {                                                                                                        \
        __builtin_FILE(), __builtin_LINE(), __builtin_FUNCTION()                                             \
    }

// What push, pop and top did, for a program that shows its stack at work: null unless the
// program sets it, and then called after each of them with the stack as they left it, the
// character pushed or given, and the caller. The stack itself shows nothing.
enum class stack_event { push, push_on_full, pop, pop_on_empty, top, top_on_empty };
extern void (*stack_observer)(const stack& s, stack_event event, signed char c, const stack_call& call);

// Puts c on top; on a full stack writes "\n  stack is full  " and changes nothing.
void push(signed char c, stack* s, const stack_call& call = STACK_CALL_SITE);

// Takes the top character off and gives it, widened with its sign (a code from 128 to 255
// comes back as -128 to -1, the same character once stored in a char again). On an empty
// stack writes "\n  the folder is empty " and gives 0.
std::int16_t pop(stack* s, const stack_call& call = STACK_CALL_SITE);

// Gives the top character as pop does but leaves it in place. On an empty stack writes
// "\n   the folder is empty  " and gives 0.
std::int16_t top(stack* s, const stack_call& call = STACK_CALL_SITE);

// 1 when the stack holds nothing, else 0. Writes nothing.
std::int16_t empty(stack* s);

// Makes the stack empty, discarding whatever it held.
void null(stack* s);
