// The trace that --trace and --step switch on: a record of each step the code takes on
// its structures (record.h), shown by its views (view.h) as the real code runs.
//
// The code marks a step with one line that says, in its own terms, what it did and the
// values it read or wrote, named as the code names them:
//
//     append(sum, s, l);
//     TRACE("append(sum, s, l)", sum);
//
// The step takes its file, line and function from the call, and a picture of every
// structure that is watched (watch.h) as it stands. Steps come in phases, a pass or an
// addition, each opened by TRACE_PHASE. Without the option a step is one test of a
// flag: its values are not even evaluated.
#pragma once

#include "record.h"
#include "streams.h"

#include <cstring>
#include <string>
#include <type_traits>

// Turns the trace on, as the command line asked, once start_program has put the standard
// streams in place and before the dialogue writes anything.
void start_trace();

extern bool trace_on;
inline bool tracing() { return trace_on; }

// A value as a step takes it, to be drawn only if the step is shown: a number, a
// character, a text (its ends, in room reused from step to step), a fixed word, or the
// address of something watched, drawn by its name (&start1).
struct captured_value {
    enum class kind : unsigned char { number, character, text, word, address };
    kind what = kind::number;
    long long number = 0;          // a number, or a character's code
    const void* pointer = nullptr; // a word of the code (a const char*) or an address
    text_keeper text;              // a text, or a word copied from an array
};

// A value shown under another name than the expression that gives it:
// shown_as{"i", i + 1}.
template <typename Value>
struct shown_as {
    const char* name;
    Value value;
};
template <typename Value>
shown_as(const char*, Value) -> shown_as<Value>;

// Stores `value` in place: a step's values are taken in the room of a step taken before.
template <typename Value>
void capture(captured_value& into, const Value& value)
{
    using kind = captured_value::kind;
    if constexpr (std::is_same_v<Value, signed char> || std::is_same_v<Value, char>) {
        into.what = kind::character;
        into.number = static_cast<signed char>(value);
    } else if constexpr (std::is_integral_v<Value>) {
        into.what = kind::number;
        into.number = static_cast<long long>(value);
    } else if constexpr (std::is_same_v<Value, std::string>) {
        into.what = kind::text;
        into.text.assign(value.data(), value.size());
    } else if constexpr (std::is_same_v<std::remove_extent_t<Value>, signed char>) { // a buffer, whole
        into.what = kind::text;
        into.text.assign(reinterpret_cast<const char*>(value), std::extent_v<Value>);
    } else if constexpr (std::is_array_v<Value>) {
        // Copied: an array may be gone before the step is drawn.
        into.what = kind::word;
        into.pointer = nullptr;
        into.text.assign(value, strnlen(value, std::extent_v<Value>));
    } else if constexpr (std::is_same_v<Value, const char*>) {
        into.what = kind::word; // a word of the code, such as "true": it lives as long as the program
        into.pointer = value;
    } else {
        into.what = kind::address;
        into.pointer = static_cast<const void*>(value);
    }
}

template <typename Value>
void capture(captured_value& into, const shown_as<Value>& value)
{
    capture(into, value.value);
}

// The values of one step, in fixed room.
struct captured_values {
    static constexpr std::size_t room = 8;
    captured_value at[room];
    std::size_t count = 0;

    template <typename Value>
    void add(const Value& value)
    {
        if (count < room)
            capture(at[count++], value);
    }
};

// The room of a step for what the watches note: their numbers, one after another.
constexpr std::size_t noted_room = 32;

class watch;

namespace trace_detail {

// The watches that a step notes, and how, for as long as no watch comes or goes: the
// pointer words it copies, one after another from its first number, and the watches it
// calls, whose numbers follow from noted_room on. A step points to the set that noted it.
struct noting_set {
    static constexpr std::size_t room = 8; // the watches a step notes; more go undrawn
    const watch* watches[room] = {};       // once one has gone, its ghost
    std::size_t first_number[room] = {};   // of each watch, among the step's numbers
    std::size_t count = 0;
    const void* copied[noted_room] = {};
    std::size_t copied_count = 0;
    const watch* called[room] = {}; // the numbers of called[k] from noted_room + 3 * k
    std::size_t called_count = 0;

    // Copies the pointer words into a step's numbers: all it notes of the watches it does not call.
    void copy(std::size_t* numbers) const
    {
        static_assert(sizeof(std::size_t) == sizeof(const void*), "a pointer noted as a number");
        // The count read once: a word copied may, for all the compiler knows, change it.
        for (std::size_t k = 0, words = copied_count; k < words; ++k)
            std::memcpy(numbers + k, copied[k], sizeof(std::size_t));
    }
};

// A step as the journal holds it until it is recorded, or overwritten: what it took and
// what the watches noted. Nothing is drawn here. A step's place lives as long as the
// program, an event's only for the call.
struct taken_step {
    step_kind kind = step_kind::step;
    const source_place* place = nullptr; // a step's is a static of its TRACE, an event's its own
    source_place own_place;
    const char* names = "";
    const char* operation = "";
    captured_values values;
    std::size_t output_length = 0;
    const noting_set* noted_by = nullptr;
    std::size_t numbers[2 * noted_room] = {};
    std::string cells;
    dialogue_group before; // the dialogue that came before the step
};

// The journal of the run's steps: a ring of slots, the slot of the step to come among
// them. While it is steady (a phase open past its first head_steps, a whole ring of steps
// none an event, with no dialogue, the watches as they were and none to call, the input
// all read) a step takes its values and copies the pointers its watches note, here in its
// TRACE, and nothing more: the slot it takes has the rest as it was, from a step taken
// the same way. Anything else that happens ends it.
struct journal {
    static constexpr std::size_t room = 16; // a power of two, more than tail_steps
    taken_step slots[room];
    taken_step* next = slots;
    std::size_t position = 0; // the slots taken since the run began
    bool steady = false;
    const noting_set* set = nullptr; // of the steady steps
};
extern journal* steps;

// The rest of a step that is not steady, whose values and place the slot holds.
void take_in_rare_case(taken_step& step, step_kind kind);
// Ends the journal's steady steps, if it is steady: what comes now is more than they take.
inline void leave_steady()
{
    if (steps != nullptr)
        steps->steady = false;
}
std::size_t open_phase(const source_place& place, const char* names, const char* title,
                       const captured_values& values);
void end_phase(std::size_t phase);

// The phase a TRACE_PHASE opened, by its index among the phases, ended with its block.
struct phase_scope {
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t phase;
    ~phase_scope()
    {
        if (phase != none)
            end_phase(phase);
    }
};

template <typename... Values>
[[gnu::always_inline]] inline void take(step_kind kind, const source_place& place, const char* names,
                                        const char* operation, const Values&... values)
{
    journal& taken = *steps;
    taken_step& step = *taken.next;
    step.values.count = 0;
    (step.values.add(values), ...);
    step.place = &place;
    step.names = names;
    step.operation = operation;
    if (kind == step_kind::event || !taken.steady)
        return take_in_rare_case(step, kind);
    taken.set->copy(step.numbers);
    taken.next = &taken.slots[++taken.position % journal::room];
}

template <typename... Values>
std::size_t phase(const source_place& place, const char* names, const char* title, const Values&... values)
{
    captured_values room;
    (room.add(values), ...);
    return open_phase(place, names, title, room);
}

} // namespace trace_detail

// A step: its operation in the code's words, then the values it read and wrote. It
// names the statements just above it, those that did the work (work_lines.h); the place
// is a static, made once, so it costs a step nothing.
#define TRACE(...)                                                                                           \
    do {                                                                                                     \
        if (tracing()) {                                                                                     \
            static const source_place trace_here{__FILE__, __LINE__, __func__};                              \
            trace_detail::take(step_kind::step, trace_here, #__VA_ARGS__, __VA_ARGS__);                      \
        }                                                                                                    \
    } while (false)

// Ends the phase open, if any, and opens one under the title, with its values, for as
// long as the enclosing block runs: when the block ends, so does the phase, and the last
// steps it kept back are shown then, before anything that comes after the block.
#define TRACE_PHASE(...)                                                                                     \
    const trace_detail::phase_scope TRACE_JOINED(trace_phase_, __LINE__)                                     \
    {                                                                                                        \
        tracing()                                                                                            \
            ? trace_detail::phase(source_place{__FILE__, __LINE__, __func__}, #__VA_ARGS__, __VA_ARGS__)     \
            : trace_detail::phase_scope::none                                                                \
    }
#define TRACE_JOINED(a, b) TRACE_JOINED_AGAIN(a, b)
#define TRACE_JOINED_AGAIN(a, b) a##b

// An event that a structure reported through its hook, at the program's call that caused
// it: a step of its own.
template <typename... Values>
void trace_event(const source_place& place, const char* names, const char* operation, const Values&... values)
{
    if (tracing())
        trace_detail::take(step_kind::event, place, names, operation, values...);
}
