#include "console.h"

#include "trace.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <termios.h>
#include <unistd.h>

void clrscr()
{
    const char* term = std::getenv("TERM");
    if (!isatty(STDOUT_FILENO) || term == nullptr || std::strcmp(term, "dumb") == 0)
        return;
    std::cout << "\x1b[H\x1b[2J" << std::flush;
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

// Puts the terminal back and lets the signal do what it would have done. Only a stop
// (Ctrl-Z) comes back from raise, once the shell continues the program: then the key
// wait resumes in its own modes.
void on_signal(int signal_number)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
    handle(signal_number, SIG_DFL);
    sigset_t this_signal;
    sigemptyset(&this_signal);
    sigaddset(&this_signal, signal_number);
    sigprocmask(SIG_UNBLOCK, &this_signal, nullptr); // deliver it now, not after return
    raise(signal_number);
    handle(signal_number, on_signal);
    tcsetattr(STDIN_FILENO, TCSANOW, &key_modes);
}

// Holds the terminal in key modes for its lifetime and restores it on every way out.
class key_mode_guard {
public:
    key_mode_guard()
    {
        key_modes = saved_modes;
        // Only canonical mode and echo go: Ctrl-C and Ctrl-Z keep working.
        key_modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        key_modes.c_cc[VMIN] = 1;
        key_modes.c_cc[VTIME] = 0;
        for (std::size_t k = 0; k < signal_count; ++k)
            handle(restoring_signals[k], on_signal, &previous[k]);
        tcsetattr(STDIN_FILENO, TCSANOW, &key_modes);
    }
    ~key_mode_guard()
    {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
        for (std::size_t k = 0; k < signal_count; ++k)
            sigaction(restoring_signals[k], &previous[k], nullptr);
    }
    key_mode_guard(const key_mode_guard&) = delete;
    key_mode_guard& operator=(const key_mode_guard&) = delete;

private:
    struct sigaction previous[signal_count];
};

} // namespace

void getch()
{
    trace_flush(); // the trace of what came before the wait is on the screen first
    wait_for_key();
}

void wait_for_key()
{
    std::cout.flush();
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_modes) != 0)
        return;
    key_mode_guard guard;
    // The key is read from the terminal itself, past std::cin and whatever it buffers.
    char key;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
}
