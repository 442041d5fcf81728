// algtorpn's tagged operator stack as the trace watches it (trace/watch.h), drawn bottom
// first between brackets, with the flag the tagged reads set:
//
//     s [(+*]       u_f=0
//
// While it is watched, each push, pop, pop_t and top_t is an event of the trace of its
// own, at the line of algtorpn that called it.
#pragma once

#include "tagged_stack.h"
#include "trace.h"
#include "watch.h"

#include <algorithm>
#include <cstdint>
#include <string>

class watched_tagged_stack : public watched_cells_setting<watched_tagged_stack, &stack::observer> {
public:
    watched_tagged_stack(const char* name, const stack* s, const std::int16_t* u_f)
        : watched_cells_setting(structure_kind::tagged_stack, name, s, &report, "u_f"), s_(s), u_f_(u_f)
    {
    }
    ~watched_tagged_stack() override { end_watch(); }

private:
    // The class shows its elements only through its operations: they are popped off a
    // copy, with the events of the copy unheard. The mark is the flag.
    std::size_t copy_cells(std::string& cells) const override
    {
        stack::observer = nullptr;
        stack copy = *s_;
        const std::size_t bottom = cells.size();
        while (copy.empty() == 0)
            cells += static_cast<char>(copy.pop());
        std::reverse(cells.begin() + static_cast<std::ptrdiff_t>(bottom), cells.end());
        stack::observer = &report;
        return static_cast<std::uint16_t>(*u_f_);
    }

    // An operation's words, and the words of a pop_t or top_t that finds the stack empty.
    static void report(const stack&, stack::operation done, signed char x, std::int16_t u_f,
                       const stack::call& call)
    {
        static const char* const operations[][2] = {
            {"push(x)", ""},
            {"pop() gives x", ""},
            {"pop_t(x, u_f) gives x", "pop_t(x, u_f): the stack is empty, x stays as it was"},
            {"top_t(x, u_f) gives x", "top_t(x, u_f): the stack is empty, x stays as it was"}};
        const source_place place{call.file, call.line, call.function};
        const char* const* const words = operations[static_cast<int>(done)];
        if (u_f != 0 && *words[1] != '\0')
            return trace_event(place, "", words[1]);
        trace_event(place, "operation, x", words[0], x);
    }

    const stack* s_;
    const std::int16_t* u_f_;
};
