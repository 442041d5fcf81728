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

class watched_stack : public watched_stack_of<watched_stack, &stack_observer> {
public:
    watched_stack(const char* name, const stack* s) : watched_stack_of(name, s, &report), s_(s) {}
    ~watched_stack() override { end_watch(); }

    void note(std::size_t* numbers, std::string& cells) const override
    {
        numbers[0] = cells.size();
        cells.append(reinterpret_cast<const char*>(s_->x), static_cast<std::size_t>(s_->top + 1));
        numbers[1] = cells.size();
    }
    std::size_t numbers_noted() const override { return 2; }

    structure_picture picture(const std::size_t* numbers, const std::string& cells,
                              const std::vector<noted_pointer>& pointers) const override
    {
        return stack_picture(structure_kind::stack, numbers, cells, pointers);
    }

private:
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
