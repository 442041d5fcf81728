#include "stack.h"

#include <iostream>

namespace {
constexpr std::int16_t capacity = sizeof(stack::x);
}

void push(signed char c, stack* s)
{
    if (s->top == capacity - 1) {
        std::cout << "\n  stack is full  ";
        return;
    }
    ++s->top;
    s->x[s->top] = c;
}

std::int16_t pop(stack* s)
{
    if (empty(s)) {
        std::cout << "\n  the folder is empty ";
        return 0;
    }
    return s->x[s->top--];
}

std::int16_t top(stack* s)
{
    if (empty(s)) {
        std::cout << "\n   the folder is empty  ";
        return 0;
    }
    return s->x[s->top];
}

std::int16_t empty(stack* s) { return s->top == -1 ? 1 : 0; }

void null(stack* s) { s->top = -1; }
