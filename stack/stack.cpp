/*
 * A bounded character stack kept in the caller's record. Refused calls leave it unchanged, write
 * their message to standard output amid the program's own text, and still reach the observer.
 */
#include "stack.h"

#include <iostream>

void (*stack_observer)(const stack& s, stack_event event, signed char c, const stack_call& call) = nullptr;

namespace {

// Counts bytes, which equals the number of elements only while each is one byte wide.
constexpr std::int16_t capacity = sizeof(stack::x);

void observe(const stack& s, stack_event event, signed char c, const stack_call& call)
{
    if (stack_observer != nullptr)
        stack_observer(s, event, c, call);
}

} // namespace

void push(signed char c, stack* s, const stack_call& call)
{
    if (s->top == capacity - 1) {
        std::cout << "\n  stack is full  ";
        observe(*s, stack_event::push_on_full, c, call);
        return;
    }
    ++s->top;
    s->x[s->top] = c;
    observe(*s, stack_event::push, c, call);
}

std::int16_t pop(stack* s, const stack_call& call)
{
    if (empty(s)) {
        std::cout << "\n  the folder is empty ";
        observe(*s, stack_event::pop_on_empty, '\0', call);
        // A pushed NUL also gives 0; only empty tells the two apart.
        return 0;
    }
    // With top at 2 this reads x[2] and leaves 1, before the observer looks.
    const signed char c = s->x[s->top--];
    observe(*s, stack_event::pop, c, call);
    return c;
}

std::int16_t top(stack* s, const stack_call& call)
{
    if (empty(s)) {
        std::cout << "\n   the folder is empty  ";
        observe(*s, stack_event::top_on_empty, '\0', call);
        return 0;
    }
    observe(*s, stack_event::top, s->x[s->top], call);
    return s->x[s->top];
}

std::int16_t empty(stack* s) { return s->top == -1 ? 1 : 0; }

// The old characters stay in x, beyond reach until overwritten.
void null(stack* s) { s->top = -1; }
