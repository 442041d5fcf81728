#include "trace.h"

#include "console.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

// ---- Values ---------------------------------------------------------------------------

void draw_value(std::string& out, int n) { out += std::to_string(n); }
void draw_value(std::string& out, long n) { out += std::to_string(n); }
void draw_value(std::string& out, long long n) { out += std::to_string(n); }
void draw_value(std::string& out, unsigned n) { out += std::to_string(n); }
void draw_value(std::string& out, unsigned long n) { out += std::to_string(n); }
void draw_value(std::string& out, unsigned long long n) { out += std::to_string(n); }
void draw_value(std::string& out, const char* text) { out += text; }

namespace {

// Appends c as an escape sequence, \xNN, whatever its code.
void draw_escaped(std::string& out, signed char c)
{
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
    out += hex;
}

bool is_printable(signed char c) { return c >= ' ' && c < 127; }

} // namespace

void draw_value(std::string& out, signed char c)
{
    out += '\'';
    if (c == '\0')
        out += "\\0";
    else if (c == '\'' || c == '\\')
        (out += '\\') += static_cast<char>(c);
    else if (is_printable(c))
        out += static_cast<char>(c);
    else
        draw_escaped(out, c);
    out += '\'';
}

void draw_value(std::string& out, char c) { draw_value(out, static_cast<signed char>(c)); }

void draw_cell(std::string& out, signed char c)
{
    if (c == '\0')
        out += "\u00b7";
    else if (c == '\n')
        out += "\\n";
    else if (is_printable(c))
        out += static_cast<char>(c);
    else
        draw_escaped(out, c);
}

void draw_stack_cells(std::string& out, const signed char* bottom_first, std::size_t count)
{
    constexpr std::size_t column = 10; // most stacks a learner types fit in it
    const std::size_t before = out.size();
    out += '[';
    for (std::size_t k = 0; k < count; ++k)
        draw_cell(out, bottom_first[k]);
    out += ']';
    if (out.size() - before < column)
        out.append(column - (out.size() - before), ' ');
}

text_picture picture_of_text(const char* text, std::size_t length)
{
    text_picture picture{};
    picture.length = length;
    if (length <= 2 * text_picture::end) {
        std::copy(text, text + length, picture.kept);
    } else {
        std::copy(text, text + text_picture::end, picture.kept);
        std::copy(text + length - text_picture::end, text + length, picture.kept + text_picture::end);
    }
    return picture;
}

void draw_value(std::string& out, const text_picture& text)
{
    const bool whole = text.length <= 2 * text_picture::end;
    out += '"';
    for (std::size_t k = 0; k < (whole ? text.length : 2 * text_picture::end); ++k) {
        if (!whole && k == text_picture::end)
            out += "\"...(" + std::to_string(text.length - 2 * text_picture::end) + " characters)...\"";
        draw_cell(out, static_cast<signed char>(text.kept[k]));
    }
    out += '"';
}

// ---- Steps and phases -----------------------------------------------------------------

namespace {

using trace_detail::draw_function;

constexpr long head_steps = 40; // the steps of a phase written as they happen
constexpr long tail_steps = 10; // the last steps of a long phase, kept until it ends
constexpr int events_per_step = 16;

struct kept_event {
    draw_function draw = nullptr;
    const char* format = nullptr;
    alignas(std::max_align_t) unsigned char values[trace_detail::event_room];
};

struct kept_step {
    draw_function draw = nullptr;
    const char* format = nullptr;
    alignas(std::max_align_t) unsigned char values[trace_detail::step_room];
    kept_event events[events_per_step];
    int event_count = 0;
    int events_left_out = 0;
};

// The step being kept, for the first steps of a phase, written at once; and the last
// steps of a long one, in a ring by their number in the phase.
kept_step now;
kept_step tail[tail_steps];
kept_step* filling = &now;

long steps = 0;     // the steps kept in the open phase so far
long unwritten = 0; // the first of them that is neither written nor left out
bool legend_written = false;

const std::string legend = "trace: each step the code takes; \u00b7 is a NUL; of a phase of more than " +
                           std::to_string(head_steps + tail_steps) + " steps, the first " +
                           std::to_string(head_steps) + " and the last " + std::to_string(tail_steps) +
                           " are shown\n";

// The events since the last step, waiting for the next one.
kept_event pending[events_per_step];
int pending_count = 0;
int pending_left_out = 0;

// What the dialogue has written to standard output since the open phase began: its
// first and its last characters, and how many there were.
class output_record {
public:
    // A piece at a time, not a character at a time: numring writes a prompt for each of
    // a million blocks, and every one passes through here.
    void add(const char* text, std::size_t count)
    {
        constexpr std::size_t end = text_picture::end;
        if (length_ < end)
            std::copy(text, text + std::min(count, end - length_), start_ + length_);
        // Of the last characters only the final `end` can still show.
        const std::size_t skipped = count > end ? count - end : 0;
        std::size_t at = (length_ + skipped) % end;
        for (std::size_t k = skipped; k < count;) {
            const std::size_t piece = std::min(count - k, end - at);
            std::copy(text + k, text + k + piece, last_ + at);
            k += piece;
            at = (at + piece) % end;
        }
        length_ += count;
    }
    void clear() { length_ = 0; }
    text_picture picture() const
    {
        char text[2 * text_picture::end];
        const std::size_t front = std::min(length_, text_picture::end);
        std::copy(start_, start_ + front, text);
        // The rest, up to `end` characters, from the ring of the last ones.
        const std::size_t rest = std::min(length_ - front, text_picture::end);
        for (std::size_t k = 0; k < rest; ++k)
            text[front + k] = last_[(length_ - rest + k) % text_picture::end];
        text_picture picture = picture_of_text(text, front + rest);
        picture.length = length_;
        return picture;
    }

private:
    char start_[text_picture::end] = {};
    char last_[text_picture::end] = {};
    std::size_t length_ = 0;
};

output_record phase_output;

// Stands between std::cout and its buffer while the trace is on: it notes what the
// dialogue writes, and, when standard error goes to the same place, whether a line of the
// dialogue is open, so that a trace line never starts in the middle of one.
class output_watch : public std::streambuf {
public:
    void watch(std::streambuf* target) { target_ = target; }
    std::streambuf* target() const { return target_; }

    bool mid_line() const { return mid_line_; }
    void at_line_start() { mid_line_ = false; }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char written = traits_type::to_char_type(c);
        phase_output.add(&written, 1);
        mid_line_ = written != '\n';
        return target_->sputc(written);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        if (count > 0) {
            phase_output.add(text, static_cast<std::size_t>(count));
            mid_line_ = text[count - 1] != '\n';
        }
        return target_->sputn(text, count);
    }
    int sync() override { return target_->pubsync(); }

private:
    std::streambuf* target_ = nullptr;
    bool mid_line_ = false;
};

// Declared before at_exit below, so that it outlives the last flush.
output_watch watching;
output_watch* watch = nullptr;   // set while the trace is on
bool shared_destination = false; // standard output and standard error go to one place

bool same_file(int a, int b)
{
    struct stat first {};
    struct stat second {};
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// Writes one line of the trace, after whatever the dialogue has written so far.
void write_line(const std::string& text)
{
    std::cout.flush();
    std::string line;
    if (shared_destination && watch->mid_line()) {
        line += '\n';
        watch->at_line_start();
    }
    if (!legend_written) {
        legend_written = true;
        line += legend;
    }
    line += text;
    line += '\n';
    std::cerr.write(line.data(), static_cast<std::streamsize>(line.size()));
    std::cerr.flush();
}

bool ending = false; // the program is ending: what is left is written without waits

void wait_after_step()
{
    if (requested_trace == trace_mode::step && !ending && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
        wait_for_key();
}

void write_step(const kept_step& step)
{
    std::string text = "  ";
    step.draw(text, step.format, step.values);
    for (int k = 0; k < step.event_count; ++k) {
        text += k == 0 ? ": " : "; ";
        step.events[k].draw(text, step.events[k].format, step.events[k].values);
    }
    if (step.events_left_out > 0)
        text += "; and " + std::to_string(step.events_left_out) + " more";
    write_line(text);
    wait_after_step();
}

// Writes the events that no step took up, as a line of their own.
void write_pending_events()
{
    if (pending_count == 0)
        return;
    kept_step alone;
    alone.draw = [](std::string& out, const char*, const void*) { out += "then"; };
    for (int k = 0; k < pending_count; ++k)
        alone.events[k] = pending[k];
    alone.event_count = pending_count;
    alone.events_left_out = pending_left_out;
    pending_count = pending_left_out = 0;
    write_step(alone);
}

void write_kept_steps()
{
    if (steps - unwritten > tail_steps) {
        const long left_out = steps - unwritten - tail_steps;
        write_line("  ... " + std::to_string(left_out) + (left_out == 1 ? " step" : " steps") +
                   " left out ...");
        unwritten = steps - tail_steps;
    }
    for (; unwritten < steps; ++unwritten)
        write_step(tail[unwritten % tail_steps]);
}

// A program may end without a key wait: what the trace still keeps is written then, and
// standard output gets its own buffer back before the watch goes.
struct flush_at_exit {
    ~flush_at_exit()
    {
        ending = true;
        try {
            if (tracing())
                trace_flush();
        } catch (...) {
            // Standard output failed as the program ended: it has been reported, or will
            // be by the library's own flush; the trace has nothing to add.
        }
        if (watch != nullptr)
            std::cout.rdbuf(watch->target());
    }
} at_exit;

} // namespace

void start_trace()
{
    shared_destination = same_file(STDOUT_FILENO, STDERR_FILENO);
    watching.watch(std::cout.rdbuf());
    watch = &watching;
    std::cout.rdbuf(watch);
}

void* trace_detail::room_for_step(draw_function draw, const char* format)
{
    filling = steps < head_steps ? &now : &tail[steps % tail_steps];
    filling->draw = draw;
    filling->format = format;
    return filling->values;
}

void trace_detail::step_kept()
{
    filling->event_count = pending_count;
    filling->events_left_out = pending_left_out;
    for (int k = 0; k < pending_count; ++k)
        filling->events[k] = pending[k];
    pending_count = pending_left_out = 0;
    ++steps;
    if (filling == &now) {
        unwritten = steps;
        write_step(now);
    }
}

void* trace_detail::room_for_event(draw_function draw, const char* format)
{
    static kept_event spare; // for an event past the room of one step: counted, not shown
    kept_event* event = &spare;
    if (pending_count < events_per_step)
        event = &pending[pending_count++];
    else
        ++pending_left_out;
    event->draw = draw;
    event->format = format;
    return event->values;
}

void trace_detail::open_phase(const std::string& title)
{
    trace_flush();
    steps = unwritten = 0;
    phase_output.clear();
    write_line(title);
}

void trace_flush()
{
    write_kept_steps();
    write_pending_events();
}

text_picture output_of_phase() { return phase_output.picture(); }
