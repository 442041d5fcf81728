// The trace that --trace and --step switch on: an account, on standard error, of each
// step the code takes on its structure, written as the real code runs.
//
// The code marks a step with one call that says, in its own terms, what it did:
//
//     trace("stoi: sum = {}; node = new number{{{}, nullptr}}", sum, sum);
//
// Each {} stands for the next value: a number in decimal, a character quoted (control
// characters and codes 128 to 255 escaped, as \x1b, so that no input can drive the
// terminal), a text as it is, or a drawing of a structure (chain_trace.h, ring_trace.h,
// stack_trace.h, tagged_stack_trace.h). {{ and }} stand for the braces themselves.
// Without the option a call is one test of a global: nothing is built, nothing is kept.
//
// Steps come in phases, a pass or an addition, each opened by trace_phase. A phase of
// more than 50 steps shows its first 40 and its last 10, and says how many it left out.
// Which steps are the last is known only when the phase ends, so a step past the first
// 40 keeps its values and is drawn only if it is written. A value given to a step must
// therefore still draw the same later: numbers, characters, texts that live until the
// end, and drawings that copy what they show or point only at nodes that never change.
//
// An event, trace_event, is a step within a step, such as a push or an empty pop inside
// a converter's row: it is shown at the end of the next step written.
//
// With --step, the program waits for a key after each step written, when it is
// interactive; otherwise --step is --trace.
#pragma once

#include "command_line.h"

#include <cstddef>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>

// Turns the trace on, as --trace or --step asked, once the standard streams are in place
// and before the dialogue writes anything.
void start_trace();

// ---- Drawing the values of a step ---------------------------------------------------

void draw_value(std::string& out, int n);
void draw_value(std::string& out, long n);
void draw_value(std::string& out, long long n);
void draw_value(std::string& out, unsigned n);
void draw_value(std::string& out, unsigned long n);
void draw_value(std::string& out, unsigned long long n);
void draw_value(std::string& out, signed char c); // quoted: '+', ' ', '\0', '\x1b'
void draw_value(std::string& out, char c);
void draw_value(std::string& out, const char* text);

// Appends c as one cell of a drawing of characters: a printable character as it is,
// NUL as '·', anything else escaped.
void draw_cell(std::string& out, signed char c);

// Appends the `count` characters of a stack, bottom first, as cells between brackets,
// padded to a column so that what follows a stack lines up from row to row: [+*]
void draw_stack_cells(std::string& out, const signed char* bottom_first, std::size_t count);

// A copy of a text, or of its first and last characters when it is long, for a step
// kept for later: by then the text itself may have changed. Drawn in double quotes, its
// characters as draw_cell draws them.
struct text_picture {
    static constexpr std::size_t end = 30; // the characters kept at each end of a long text
    char kept[2 * end];                    // the whole text, or its first `end` characters and its last `end`
    std::size_t length;
};

text_picture picture_of_text(const char* text, std::size_t length);
inline text_picture picture_of_text(const std::string& text)
{
    return picture_of_text(text.data(), text.size());
}
void draw_value(std::string& out, const text_picture& text);

namespace trace_detail {

inline void draw_format(std::string& out, const char* format)
{
    for (; *format != '\0'; ++format) {
        if ((format[0] == '{' || format[0] == '}') && format[1] == format[0])
            ++format;
        out += *format;
    }
}

template <typename First, typename... Rest>
void draw_format(std::string& out, const char* format, const First& first, const Rest&... rest)
{
    for (; *format != '\0'; ++format) {
        if (format[0] == '{' && format[1] == '}') {
            draw_value(out, first);
            draw_format(out, format + 2, rest...);
            return;
        }
        if ((format[0] == '{' || format[0] == '}') && format[1] == format[0])
            ++format;
        out += *format;
    }
}

// How a kept step is drawn: its format, and its values kept as a tuple of their types.
using draw_function = void (*)(std::string& out, const char* format, const void* values);

template <typename... Values>
void draw_kept(std::string& out, const char* format, const void* values)
{
    std::apply([&](const Values&... v) { draw_format(out, format, v...); },
               *static_cast<const std::tuple<Values...>*>(values));
}

constexpr std::size_t step_room = 256; // bytes for the values of one step
constexpr std::size_t event_room = 32; // and of one event

// Room for the values of the next step or event, which the trace draws from `format`
// with `draw`. Then kept() says they are in place.
void* room_for_step(draw_function draw, const char* format);
void* room_for_event(draw_function draw, const char* format);
void step_kept();
void open_phase(const std::string& title);

template <typename... Values>
void keep_step(const char* format, Values... values)
{
    using kept = std::tuple<Values...>;
    static_assert(sizeof(kept) <= step_room, "a step keeps at most step_room bytes of values");
    static_assert(std::is_trivially_destructible_v<kept>, "kept values are never destroyed");
    new (room_for_step(&draw_kept<Values...>, format)) kept(values...);
    step_kept();
}

template <typename... Values>
void keep_event(const char* format, Values... values)
{
    using kept = std::tuple<Values...>;
    static_assert(sizeof(kept) <= event_room, "an event keeps at most event_room bytes of values");
    static_assert(std::is_trivially_destructible_v<kept>, "kept values are never destroyed");
    new (room_for_event(&draw_kept<Values...>, format)) kept(values...);
}

} // namespace trace_detail

inline bool tracing() { return requested_trace != trace_mode::off; }

// One step. Arrays given as values stand for pointers: a drawing of a buffer copies it.
template <typename... Values>
inline void trace(const char* format, const Values&... values)
{
    if (tracing())
        trace_detail::keep_step<std::decay_t<Values>...>(format, values...);
}

// One event, shown with the next step.
template <typename... Values>
inline void trace_event(const char* format, const Values&... values)
{
    if (tracing())
        trace_detail::keep_event<std::decay_t<Values>...>(format, values...);
}

// Ends the phase open, if any, and opens one under the title drawn from format and
// values. Its title is written at once.
template <typename... Values>
inline void trace_phase(const char* format, const Values&... values)
{
    if (tracing()) {
        std::string title;
        trace_detail::draw_format(title, format, values...);
        trace_detail::open_phase(title);
    }
}

// What the dialogue has written to standard output since the open phase began, for a
// program that writes its result while it scans.
text_picture output_of_phase();

// Writes what the phase open still keeps, so that the screen is complete: before a key
// is awaited and when the program ends. The phase stays open.
void trace_flush();
