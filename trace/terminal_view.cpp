#include "view.h"

#include "console.h"
#include "drawing.h"
#include "program.h"
#include "standard_streams.h"
#include "streams.h"

#include <iostream>
#include <string>
#include <utility>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

const char step_hint[] = " (Enter: next step, b: back, c: run on, q: quit trace)";

// The terminal's width, when standard error is a terminal that says it; else 0.
std::size_t terminal_width()
{
    winsize size{};
    if (isatty(STDERR_FILENO) != 1 || ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

// The byte at which a row of `columns` characters from `from` ends.
std::size_t row_end(const std::string& text, std::size_t from, std::size_t columns)
{
    std::size_t end = from;
    for (std::size_t count = 0; end < text.size(); ++end) {
        if ((static_cast<unsigned char>(text[end]) & 0xc0) != 0x80 && count++ == columns)
            break;
    }
    return end;
}

// `line` in rows of at most `width` characters, broken at a blank; each row after the
// first indented four more than the line. Only a word wider than a whole row is broken.
std::string folded(const std::string& line, std::size_t width)
{
    const std::size_t indent = line.find_first_not_of(' ') + 4;
    if (width <= indent + 10 || row_end(line, 0, width) == line.size())
        return line;
    std::string rows;
    std::size_t from = 0;
    for (std::size_t room = width;; room = width - indent) {
        std::size_t end = row_end(line, from, room);
        if (end < line.size()) {
            const std::size_t blank = line.rfind(' ', end);
            if (blank != std::string::npos && blank > from)
                end = blank;
        }
        const std::size_t last = line.find_last_not_of(' ', end - 1);
        rows += line.substr(from, (last != std::string::npos && last >= from ? last + 1 : end) - from);
        from = line.find_first_not_of(' ', end);
        if (from == std::string::npos)
            return rows;
        (rows += '\n').append(indent, ' ');
    }
}

// A step's line as the view writes it, an event's under the step that made it.
std::string line_of(const trace_step& step)
{
    return (step.kind == step_kind::event ? "    " : "  ") + step.text;
}

class terminal_view : public trace_view {
public:
    explicit terminal_view(bool stepping) : stepping_(stepping) {}

    void phase_opened(const trace_record& record) override
    {
        const trace_phase& phase = record.phases.back();
        write(record, short_place(phase.place) + "  " + phase.title);
    }

    void step_kept(const trace_record& record) override
    {
        const trace_step& step = record.steps.back();
        if (step.left_out_before > 0)
            write(record, "  ... " + std::to_string(step.left_out_before) +
                              (step.left_out_before == 1 ? " step" : " steps") + " left out ...");
        write(record, line_of(step));
        if (stepping_ && writing_)
            wait_at_step(record);
    }

private:
    void write(const trace_record& record, const std::string& line)
    {
        if (!writing_ || failure_reported())
            return;
        try {
            std::cout.flush(); // what the dialogue wrote first
        } catch (...) {
            // Standard output failed: the program reports it, or has; the trace goes on.
        }
        std::string text = dialogue_line_ended_here() ? "\n" : "";
        const std::size_t width = terminal_width();
        if (!std::exchange(legend_written_, true))
            text += folded(record.legend, width) + '\n';
        text += folded(line, width) + '\n';
        if (!write_to_standard_error_guarded(text.data(), text.size())) { // a failure kills nothing
            writing_ = false; // the trace is dropped; the dialogue runs to its end
            mark_output_lost();
        }
    }

    // Waits for a key at the step shown last: Enter or Space goes on, b shows the step
    // before again, and Enter then the ones after, up to this one; c stops the waits, q
    // the trace. Any other key, or many at once, as a paste gives, does nothing.
    void wait_at_step(const trace_record& record)
    {
        std::size_t at = record.steps.size() - 1;
        for (;;) {
            const std::string key = wait_for_key(step_hint);
            if (key.empty() || key == "c") { // none can be awaited (not interactive, or the input ended)
                stepping_ = false;
                return;
            }
            if (key == "\n" || key == " ") {
                if (at + 1 == record.steps.size())
                    return;
                write(record, "  again" + line_of(record.steps[++at]));
            } else if (key == "q") {
                stepping_ = writing_ = false;
                return;
            } else if (key == "b" && at > 0) {
                write(record, "  again" + line_of(record.steps[--at]));
            }
        }
    }

    bool stepping_;
    bool writing_ = true;
    bool legend_written_ = false;
};

} // namespace

std::unique_ptr<trace_view> make_terminal_view(bool stepping)
{
    return std::make_unique<terminal_view>(stepping);
}
