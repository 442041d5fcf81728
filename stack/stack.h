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

// Puts c on top; on a full stack writes "\n  stack is full  " and changes nothing.
void push(signed char c, stack* s);

// Takes the top character off and gives it, widened with its sign (a code from 128 to 255
// comes back as -128 to -1, the same character once stored in a char again). On an empty
// stack writes "\n  the folder is empty " and gives 0.
std::int16_t pop(stack* s);

// Gives the top character as pop does but leaves it in place. On an empty stack writes
// "\n   the folder is empty  " and gives 0.
std::int16_t top(stack* s);

// 1 when the stack holds nothing, else 0. Writes nothing.
std::int16_t empty(stack* s);

// Makes the stack empty, discarding whatever it held.
void null(stack* s);
