#include "stack.h"

#include "trace.h"

#include <iostream>

namespace {
constexpr std::int16_t capacity = sizeof(stack::x);
}

void push(signed char c, stack* s)
{
    if (s->top == capacity - 1) {
        std::cout << "\n  stack is full  ";
        trace_event("push {}: \"stack is full\", nothing stored", c);
        return;
    }
    ++s->top;
    s->x[s->top] = c;
    trace_event("push {}", c);
}

std::int16_t pop(stack* s)
{
    if (empty(s)) {
        std::cout << "\n  the folder is empty ";
        trace_event("pop: \"the folder is empty\", gives 0");
        return 0;
    }
    trace_event("pop gives {}", s->x[s->top]);
    return s->x[s->top--];
}

std::int16_t top(stack* s)
{
    if (empty(s)) {
        std::cout << "\n   the folder is empty  ";
        trace_event("top: \"the folder is empty\", gives 0");
        return 0;
    }
    return s->x[s->top];
}

std::int16_t empty(stack* s) { return s->top == -1 ? 1 : 0; }

void null(stack* s) { s->top = -1; }
