#include "terminal_session.h"

#include "harness.h"

#include <csignal>
#include <thread>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

terminal_session::terminal_session(const std::string& name, const std::vector<std::string>& arguments)
{
    // Made before the fork: the child only execs.
    std::vector<std::string> words{program_path(name)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    child_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (child_ == 0) {
        setenv("TERM", "xterm", 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
}

terminal_session::~terminal_session()
{
    if (child_ > 0 && !ended_) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0)
        close(master_);
}

bool terminal_session::type(const std::string& keys)
{
    return write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

bool terminal_session::shows(const std::string& text, int times)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (occurrences(text) < times) {
        if (std::chrono::steady_clock::now() > deadline || !collect(50ms))
            return false;
    }
    return true;
}

bool terminal_session::collect(std::chrono::milliseconds wait)
{
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(wait.count())) <= 0)
        return true;
    char buffer[4096];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0)
        return false;
    screen.append(buffer, static_cast<std::size_t>(got));
    return true;
}

int terminal_session::occurrences(const std::string& text) const
{
    int count = 0;
    for (std::size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1))
        ++count;
    return count;
}

int terminal_session::end_status()
{
    for (int tries = 0; tries < 500; ++tries) {
        if (!collect(10ms)) // the terminal closes a moment before the program ends
            std::this_thread::sleep_for(10ms);
        if (reaped())
            return status_;
    }
    return -1;
}

bool terminal_session::running() { return child_ > 0 && !reaped(); }

bool terminal_session::reaped()
{
    if (!ended_ && child_ > 0 && waitpid(child_, &status_, WNOHANG) == child_)
        ended_ = true;
    return ended_;
}

termios terminal_session::modes() const
{
    termios now{};
    tcgetattr(master_, &now);
    return now;
}

bool terminal_session::awaits_key()
{
    for (int tries = 0; tries < 200; ++tries) {
        if ((modes().c_lflag & ICANON) == 0)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

bool same_modes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}
