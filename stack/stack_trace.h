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

class watched_stack : public watch_of<watched_stack> {
public:
    // The hook is one for every stack: it is set while any stack is watched, so that the
    // end of one watch leaves another's events heard.
    watched_stack(const char* name, const stack* s) : name_(name), s_(s)
    {
        ++watching();
        stack_observer = &report;
    }
    ~watched_stack() override
    {
        if (!is_ghost() && --watching() == 0)
            stack_observer = nullptr;
        end_watch();
    }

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
        structure_picture picture{structure_kind::stack, name_, {}, {}, {}, 0, {}};
        std::vector<noted_pointer> with_top = pointers;
        with_top.push_back(
            {"top", serial(), numbers[1] > numbers[0] ? numbers[1] - numbers[0] - 1 : noted_pointer::null});
        picture_cells(picture, numbers, cells, with_top, serial());
        return picture;
    }

    const char* name_at(const void* address) const override { return address == s_ ? name_ : nullptr; }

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

    static int& watching()
    {
        static int stacks = 0;
        return stacks;
    }

    const char* name_;
    const stack* s_;
};
