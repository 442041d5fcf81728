#include "program.h"

#include "line_editor.h"
#include "standard_streams.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#include <unistd.h>

namespace {

bool reported = false; // a report stands on standard error, which must stay its last line

// Writes the line "PROG: text[: reason]" to standard error in one write. No allocation: it
// must work when memory has run out. A line longer than a pipe takes in one piece keeps
// its ends: the middle of `text` gives way to "...", never the reason or the line end.
// What standard error does with it cannot be helped.
void write_report(const char* text, const char* reason = nullptr)
{
    reported = true;
    char line[PIPE_BUF];
    const char* const ellipsis = "...";
    const std::size_t prefix = std::strlen(program_name()) + 2;
    const std::size_t suffix = reason != nullptr ? std::strlen(reason) + 3 : 1;
    const std::size_t length = std::strlen(text);
    // What of `text` fits beside the rest: all of it, or its two ends around the ellipsis.
    const std::size_t room =
        sizeof line - 1 - std::min(sizeof line - 1, prefix + suffix + std::strlen(ellipsis));
    const std::size_t head = length <= room + std::strlen(ellipsis) ? length : room - room / 2;
    const std::size_t tail = length == head ? 0 : room / 2;
    std::size_t used = 0;
    const auto append = [&](const char* piece, std::size_t count) {
        count = std::min(count, sizeof line - 1 - used);
        std::memcpy(line + used, piece, count);
        used += count;
    };
    append(program_name(), std::strlen(program_name()));
    append(": ", 2);
    append(text, head);
    if (tail != 0) {
        append(ellipsis, std::strlen(ellipsis));
        append(text + length - tail, tail);
    }
    if (reason != nullptr) {
        append(": ", 2);
        append(reason, std::strlen(reason));
    }
    line[used++] = '\n';
    write_to_standard_error(line, used);
}

bool line_open_at_terminal() { return output_line_open() && isatty(STDOUT_FILENO) == 1; }

// Flushes std::cout, and at a terminal ends the line it left open.
void end_output_line()
{
    std::cout.flush();
    if (line_open_at_terminal())
        std::cout.put('\n').flush();
}

bool output_lost = false; // set by mark_output_lost

void (*report_coming)() = nullptr; // set by before_each_report

// The last word on the standard streams, run by exit after everything else registered
// with std::atexit later, the trace's last writes included. A failure already reported
// has abandoned the output: nothing is written or reported twice. The statuses stay those
// of the way the program ended, but for a lost write, which makes it 1; the only other
// status, 2 for a usage error, is given before anything is written.
void check_streams_at_exit()
{
    if (output_abandoned()) {
        if (output_lost) // reported as the trace's record went out, after main had returned
            std::_Exit(1);
        return;
    }
    try {
        end_output_line();
    } catch (...) {
        std::_Exit(report_failure()); // exit is running: it must not be entered again
    }
    if (output_lost)
        std::_Exit(1);
}

} // namespace

void start_program(int argc, char* argv[], const program_description& program)
{
    // The name first: setting up the streams may run out of memory, and the report names
    // the program.
    name_program(program.name);
    // A write past the limit on a file's size (ulimit -f) fails with EFBIG, reported as any
    // failed write, instead of ending the program by SIGXFSZ with the output cut short.
    std::signal(SIGXFSZ, SIG_IGN);
    install_standard_streams();
    std::atexit(check_streams_at_exit);
    if (answer_command_line(argc, argv, program))
        std::exit(finish_program(0));
    start_line_editor();
}

int finish_program(int status)
{
    end_output_line();
    return status;
}

int report_failure()
{
    abandon_output(); // no partial result goes out
    // The report starts a line of its own. The terminal that failed may fail this too.
    if (line_open_at_terminal()) {
        [[maybe_unused]] const ssize_t ignored = write(STDOUT_FILENO, "\n", 1);
    }
    try {
        throw;
    } catch (const stream_failure& failure) {
        write_report(failure.what(), std::strerror(failure.error));
    } catch (const std::bad_alloc&) {
        write_report("out of memory");
    } catch (const std::exception& unforeseen) {
        write_report(unforeseen.what());
    } catch (...) {
        write_report("unexpected failure");
    }
    return 1;
}

void mark_output_lost() { output_lost = true; }

void before_each_report(void (*hook)()) { report_coming = hook; }

void report(const char* problem) { report(problem, nullptr); }

void report(const char* subject, const char* reason)
{
    end_output_line();
    if (report_coming != nullptr)
        report_coming();
    write_report(subject, reason);
}

bool failure_reported() { return reported; }
