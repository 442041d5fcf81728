#include "console.h"

#include "line_editor.h"
#include "standard_streams.h"
#include "trace.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

bool interactive() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

namespace {

// Whether the terminal takes escape sequences: TERM names one, and not the dumb one.
bool terminal_has_escapes()
{
    const char* term = std::getenv("TERM");
    return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

} // namespace

void clrscr()
{
    if (interactive() && terminal_has_escapes())
        write_unfiltered("\x1b[H\x1b[2J", 7);
}

void get_line(signed char* buffer, std::streamsize limit)
{
    // The char types may alias one another, so the signed buffer can be read into as is.
    std::cin.get(reinterpret_cast<char*>(buffer), limit, '\n');
}

bool read_line(std::string& line) { return static_cast<bool>(std::getline(std::cin, line)); }

// ---- Waiting for a key -------------------------------------------------------------
//
// The terminal leaves canonical mode and echo only for the one read in getch. The modes
// to come back to live here, where the signal handler can reach them.

namespace {

termios saved_modes;
termios key_modes;

// While a key is awaited, a hint stands after the cursor. It is written with the cursor
// saved and line wrap off, so it moves nothing and cannot scroll the screen, and the
// cursor goes back to where the text left it; erasing to the end of the line removes it.
const char hint[] = "\x1b"
                    "7"
                    "\x1b[?7l"
                    " (press a key)"
                    "\x1b[?7h"
                    "\x1b"
                    "8";
const char hint_erasure[] = "\x1b[K";
volatile std::sig_atomic_t hint_shown = 0;

void write_to_terminal(const char* bytes, std::size_t count)
{
    [[maybe_unused]] const ssize_t ignored = write(STDOUT_FILENO, bytes, count);
}

// The signals that end or stop a program from the keyboard or from outside.
const int restoring_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP};
constexpr std::size_t signal_count = sizeof restoring_signals / sizeof restoring_signals[0];

void on_signal(int signal_number);

void handle(int signal_number, void (*handler)(int), struct sigaction* previous = nullptr)
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, previous);
}

// Puts the terminal back and lets the signal take its default action: end the program, or
// stop it (Ctrl-Z). Only a stop comes back from raise, once the shell continues the
// program: then the key wait resumes in its own modes, with its hint.
void on_signal(int signal_number)
{
    if (hint_shown != 0)
        write_to_terminal(hint_erasure, sizeof hint_erasure - 1);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
    restore_terminal_modes(); // under the line editor, the modes the program started with
    handle(signal_number, SIG_DFL);
    sigset_t this_signal;
    sigemptyset(&this_signal);
    sigaddset(&this_signal, signal_number);
    sigprocmask(SIG_UNBLOCK, &this_signal, nullptr); // deliver it now, not after return
    raise(signal_number);
    handle(signal_number, on_signal);
    tcsetattr(STDIN_FILENO, TCSANOW, &key_modes);
    if (hint_shown != 0)
        write_to_terminal(hint, sizeof hint - 1);
}

// Holds the terminal in key modes for its lifetime and restores it on every way out. A
// signal that the program's caller ignores (trap '' INT, nohup) is left ignored.
class key_mode_guard {
public:
    key_mode_guard()
    {
        key_modes = saved_modes;
        // Only canonical mode and echo go: Ctrl-C and Ctrl-Z keep working.
        key_modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        key_modes.c_cc[VMIN] = 1;
        key_modes.c_cc[VTIME] = 0;
        for (std::size_t k = 0; k < signal_count; ++k) {
            sigaction(restoring_signals[k], nullptr, &previous[k]);
            taken_over[k] = previous[k].sa_handler != SIG_IGN;
            if (taken_over[k])
                handle(restoring_signals[k], on_signal);
        }
        tcsetattr(STDIN_FILENO, TCSANOW, &key_modes);
    }
    ~key_mode_guard()
    {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
        for (std::size_t k = 0; k < signal_count; ++k)
            if (taken_over[k])
                sigaction(restoring_signals[k], &previous[k], nullptr);
    }
    key_mode_guard(const key_mode_guard&) = delete;
    key_mode_guard& operator=(const key_mode_guard&) = delete;

private:
    struct sigaction previous[signal_count];
    bool taken_over[signal_count];
};

// Whether the cursor stands past the last column, waiting for the next character to wrap
// the line. With wrap off the hint would overwrite the line's last character there.
bool cursor_at_right_margin()
{
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return false;
    const std::size_t column = output_column();
    return column > 0 && column % size.ws_col == 0;
}

// Shows the hint for its lifetime, at a terminal that takes escape sequences, unless the
// cursor is at the right margin. Under TERM=dumb nothing is written: there is no way to
// take the hint back there.
class key_hint {
public:
    key_hint() : shown_(terminal_has_escapes() && !cursor_at_right_margin())
    {
        if (shown_) {
            write_unfiltered(hint, sizeof hint - 1);
            hint_shown = 1;
        }
    }
    ~key_hint()
    {
        if (shown_) {
            hint_shown = 0;
            write_to_terminal(hint_erasure, sizeof hint_erasure - 1);
        }
    }
    key_hint(const key_hint&) = delete;
    key_hint& operator=(const key_hint&) = delete;

private:
    const bool shown_;
};

// Reads one key, all of it: an arrow, a function key or a UTF-8 character sends several
// bytes, which arrive together, and none of them may be left for the shell.
void read_key()
{
    char bytes[64];
    ssize_t got;
    // The key is read from the terminal itself, past std::cin and its buffer.
    while ((got = read(STDIN_FILENO, bytes, sizeof bytes)) < 0 && errno == EINTR) {
    }
    if (got < 0)
        throw stream_failure(stream_failure::direction::reading, errno);
    using clock = std::chrono::steady_clock;
    const auto window_end = clock::now() + std::chrono::milliseconds(50);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(window_end - clock::now());
        pollfd terminal{STDIN_FILENO, POLLIN, 0};
        if (left.count() <= 0 || poll(&terminal, 1, static_cast<int>(left.count())) <= 0)
            break;
        if (read(STDIN_FILENO, bytes, sizeof bytes) <= 0)
            break;
    }
    tcflush(STDIN_FILENO, TCIFLUSH);
}

} // namespace

namespace {

// Flushes std::cout; gives whether a key can be awaited, and if so keeps the terminal's
// modes to come back to. After the end of input (Ctrl-D at a terminal) the user has said
// there is no more.
bool key_can_be_awaited()
{
    std::cout.flush();
    return interactive() && !input_reached_end() && tcgetattr(STDIN_FILENO, &saved_modes) == 0;
}

// Waits for one key pressed from now on: what the terminal holds typed or pasted before
// goes first, before the modes change, so that a key pressed once they have changed is
// kept.
void take_key()
{
    tcflush(STDIN_FILENO, TCIFLUSH);
    discard_typed_ahead();
    key_mode_guard guard;
    key_hint hint_while_waiting;
    read_key();
}

} // namespace

void getch()
{
    trace_flush(); // the trace of what came before the wait is on the screen first
    if (!key_can_be_awaited())
        return;
    // What std::cin has read and not handed on was typed ahead too.
    discard_unread_input();
    take_key();
}

void wait_for_key()
{
    // What std::cin holds stays: a line of entries read whole is the dialogue's, and the
    // wait after a step may come in the middle of it.
    if (key_can_be_awaited())
        take_key();
}
