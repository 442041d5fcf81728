#include "console.h"

#include "line_editor.h"
#include "standard_streams.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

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
// to come back to live here, where the signal handlers can reach them.

namespace {

termios saved_modes;
termios key_modes;

// While a key is awaited, a hint stands after the cursor. It is written with the cursor
// saved and line wrap off, so it moves nothing and cannot scroll the screen, and the
// cursor goes back to where the text left it. It is erased by where it was written: from
// the column the text left the cursor in, to the end of the line. A terminal that flows
// its lines anew when its width changes may leave the cursor elsewhere on the line (tmux,
// after one column and back, leaves it inside the hint), so the erasure goes back to the
// line's start and to that column first.
const char key_hint_text[] = " (press a key)";
char hint[160];               // the hint of the wait under way, in its escape sequences
std::size_t hint_length = 0;  // set before the wait, so the signal handler can write it
std::size_t hint_columns = 0; // the words of the hint
char hint_erasure[32];        // the hint's erasure, set with it
std::size_t hint_erasure_length = 0;
volatile std::sig_atomic_t hint_shown = 0;

void write_to_terminal(const char* bytes, std::size_t count)
{
    [[maybe_unused]] const ssize_t ignored = write(STDOUT_FILENO, bytes, count);
}

// The signals that end or stop a program from the keyboard or from outside.
const int restoring_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP};
constexpr std::size_t signal_count = sizeof restoring_signals / sizeof restoring_signals[0];

// The restoring signals, and with `and_continue` SIGCONT too.
sigset_t signal_set(bool and_continue)
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : restoring_signals)
        sigaddset(&set, signal_number);
    if (and_continue)
        sigaddset(&set, SIGCONT);
    return set;
}

// `handler` for the signal; while it runs, the restoring signals wait, so that no handler
// starts while another has the terminal half put back.
void handle(int signal_number, void (*handler)(int), struct sigaction* previous = nullptr)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = signal_set(false);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, previous);
}

volatile std::sig_atomic_t continues = 0; // how often on_continue has run

// The program goes on after a stop, whoever stopped it: Ctrl-Z, or SIGSTOP from outside,
// while the shell put its own modes on the terminal and wrote over the hint. The key
// modes are taken again and the hint shown again, so that the wait goes on as it was.
void on_continue(int)
{
    const int saved_errno = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &key_modes);
    if (hint_shown != 0)
        write_to_terminal(hint, hint_length);
    continues = continues + 1;
    errno = saved_errno;
}

// Puts the terminal back and lets the signal take its default action: end the program, or
// stop it (Ctrl-Z). Only a stop comes back from raise, once the program is continued, and
// on_continue has taken up the key wait again by then. Where the stop was discarded (a
// process group with no shell to continue it), the wait is taken up here.
void on_signal(int signal_number)
{
    const int saved_errno = errno;
    if (hint_shown != 0)
        write_to_terminal(hint_erasure, hint_erasure_length);
    // A signal that ends the program ends the line of the wait too, so that what the shell
    // or make writes next stands on a line of its own.
    if (signal_number != SIGTSTP && output_column() != 0)
        write_to_terminal("\r\n", 2);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
    restore_terminal_modes(); // under the line editor, the modes the program started with
    handle(signal_number, SIG_DFL);
    sigset_t this_signal;
    sigemptyset(&this_signal);
    sigaddset(&this_signal, signal_number);
    const std::sig_atomic_t continues_before = continues;
    sigprocmask(SIG_UNBLOCK, &this_signal, nullptr); // deliver it now, not after return
    raise(signal_number);
    handle(signal_number, on_signal);
    if (continues == continues_before)
        on_continue(SIGCONT);
    errno = saved_errno;
}

// Blocks the restoring signals and SIGCONT for its lifetime.
class signals_held_back {
public:
    signals_held_back()
    {
        const sigset_t held = signal_set(true);
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~signals_held_back() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    signals_held_back(const signals_held_back&) = delete;
    signals_held_back& operator=(const signals_held_back&) = delete;

private:
    sigset_t before_;
};

// Holds the terminal in key modes for its lifetime and restores it on every way out. A
// signal that the program's caller ignores (trap '' INT, nohup) is left ignored.
//
// The modes and the handlers change together, with the signals held back in between: a
// Ctrl-Z between the two would stop the program with the key modes on, or have on_signal
// take them up again after the guard had put the saved modes back.
class key_mode_guard {
public:
    key_mode_guard()
    {
        key_modes = saved_modes;
        // Only canonical mode and echo go: Ctrl-C and Ctrl-Z keep working.
        key_modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        key_modes.c_cc[VMIN] = 1;
        key_modes.c_cc[VTIME] = 0;
        const signals_held_back held;
        for (std::size_t k = 0; k < signal_count; ++k) {
            sigaction(restoring_signals[k], nullptr, &previous[k]);
            taken_over[k] = previous[k].sa_handler != SIG_IGN;
            if (taken_over[k])
                handle(restoring_signals[k], on_signal);
        }
        handle(SIGCONT, on_continue, &previous_on_continue);
        tcsetattr(STDIN_FILENO, TCSANOW, &key_modes);
    }
    ~key_mode_guard()
    {
        const signals_held_back held;
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
        for (std::size_t k = 0; k < signal_count; ++k)
            if (taken_over[k])
                sigaction(restoring_signals[k], &previous[k], nullptr);
        sigaction(SIGCONT, &previous_on_continue, nullptr);
    } // a signal held back arrives now, and finds the program as it was before the wait
    key_mode_guard(const key_mode_guard&) = delete;
    key_mode_guard& operator=(const key_mode_guard&) = delete;

private:
    struct sigaction previous[signal_count];
    bool taken_over[signal_count];
    struct sigaction previous_on_continue;
};

// Whether the hint fits whole in the columns left on the cursor's line; a hint cut short
// at the margin would read as something else. A cursor past the last column, waiting for
// the next character to wrap the line, has none left. A terminal that does not say its
// width is taken to have 80 columns. `column_in_row` gets the cursor's column.
bool hint_fits(std::size_t& column_in_row)
{
    winsize size{};
    const std::size_t width =
        ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col != 0 ? size.ws_col : 80;
    const std::size_t column = output_column();
    column_in_row = column % width;
    if (column > 0 && column_in_row == 0)
        return false;
    return column_in_row + hint_columns <= width;
}

// Shows the hint for its lifetime, at a terminal that takes escape sequences, where it
// fits. Under TERM=dumb nothing is written: there is no way to take the hint back there.
// The hint and hint_shown change together, with the signals held back: a Ctrl-Z between
// the two would have the handlers erase no hint before the stop and show none after it.
class key_hint {
public:
    explicit key_hint(const char* text) : shown_(terminal_has_escapes() && made(text))
    {
        if (shown_) {
            const signals_held_back held;
            write_unfiltered(hint, hint_length);
            hint_shown = 1;
        }
    }
    ~key_hint()
    {
        if (shown_) {
            const signals_held_back held;
            hint_shown = 0;
            write_to_terminal(hint_erasure, hint_erasure_length);
        }
    }
    key_hint(const key_hint&) = delete;
    key_hint& operator=(const key_hint&) = delete;

private:
    // Puts `text` and its erasure in their escape sequences, for the wait and for the
    // signal handler; gives whether the hint fits.
    static bool made(const char* text)
    {
        hint_columns = std::strlen(text);
        std::size_t column = 0;
        if (!hint_fits(column))
            return false;
        const int length = std::snprintf(hint, sizeof hint,
                                         "\x1b"
                                         "7\x1b[?7l%s\x1b[?7h\x1b"
                                         "8",
                                         text);
        hint_length = std::min(static_cast<std::size_t>(std::max(length, 0)), sizeof hint - 1);
        const int erasure =
            column > 0 ? std::snprintf(hint_erasure, sizeof hint_erasure, "\r\x1b[%zuC\x1b[K", column)
                       : std::snprintf(hint_erasure, sizeof hint_erasure, "\r\x1b[K");
        hint_erasure_length =
            std::min(static_cast<std::size_t>(std::max(erasure, 0)), sizeof hint_erasure - 1);
        return true;
    }

    const bool shown_;
};

// Reads one key, all of it, and gives its bytes: an arrow, a function key or a UTF-8
// character sends several bytes, which arrive together, and none of them may be left for
// the shell. A paste gives them all.
std::string read_key()
{
    char bytes[64];
    ssize_t got;
    // The key is read from the terminal itself, past std::cin and its buffer.
    while ((got = read(STDIN_FILENO, bytes, sizeof bytes)) < 0 && errno == EINTR) {
    }
    if (got < 0)
        throw stream_failure(stream_failure::direction::reading, errno);
    std::string key(bytes, static_cast<std::size_t>(got));
    using clock = std::chrono::steady_clock;
    const auto window_end = clock::now() + std::chrono::milliseconds(50);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(window_end - clock::now());
        pollfd terminal{STDIN_FILENO, POLLIN, 0};
        if (left.count() <= 0 || poll(&terminal, 1, static_cast<int>(left.count())) <= 0)
            break;
        got = read(STDIN_FILENO, bytes, sizeof bytes);
        if (got <= 0)
            break;
        key.append(bytes, static_cast<std::size_t>(got));
    }
    tcflush(STDIN_FILENO, TCIFLUSH);
    return key;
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
std::string take_key(const char* hint_text)
{
    tcflush(STDIN_FILENO, TCIFLUSH);
    discard_typed_ahead();
    key_mode_guard guard;
    key_hint hint_while_waiting(hint_text);
    return read_key();
}

} // namespace

void getch()
{
    if (!key_can_be_awaited())
        return;
    // What std::cin has read and not handed on was typed ahead too.
    discard_unread_input();
    take_key(key_hint_text);
}

std::string wait_for_key(const char* hint_text)
{
    // What std::cin holds stays: a line of entries read whole is the dialogue's, and the
    // wait after a step may come in the middle of it.
    if (!key_can_be_awaited())
        return "";
    return take_key(hint_text);
}
