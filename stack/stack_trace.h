// The character stack as the trace watches it (trace/watch.h), drawn bottom first between
// brackets, the newest cell on the right, where top points:
//
//     s [+*]
//
// While a stack is watched, each push, pop and top is an event of the trace of its own,
// at the program's line that called it.
#pragma once

#include "stack.h"
#include "trace.h"
#include "watch.h"

class watched_stack : public watched_cells_setting<watched_stack, &stack_observer> {
public:
    watched_stack(const char* name, const stack* s)
        : watched_cells_setting(structure_kind::stack, name, s, &report), s_(s)
    {
    }
    ~watched_stack() override { end_watch(); }

private:
    std::size_t copy_cells(std::string& cells) const override
    {
        cells.append(reinterpret_cast<const char*>(s_->x), static_cast<std::size_t>(s_->top + 1));
        return 0;
    }

    static void report(const stack&, stack_event event, signed char c, const stack_call& call)
    {
        static const char* const operations[] = {
            "push(c, s)",     "push(c, s): stack is full, nothing is stored",
            "pop(s) gives c", "pop(s): the folder is empty, gives 0",
            "top(s) gives c", "top(s): the folder is empty, gives 0"};
        trace_event({call.file, call.line, call.function}, "operation, c",
                    operations[static_cast<int>(event)], c);
    }

    const stack* s_;
};
