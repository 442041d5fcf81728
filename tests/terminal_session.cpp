#include "terminal_session.h"

#include "harness.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

terminal_session::terminal_session(const std::string& name, const session_setup& setup) : setup_(setup)
{
    const std::string path = program_path(name);
    // The program's words, made before the fork: the child only execs.
    std::vector<std::string> words{path};
    words.insert(words.end(), setup.arguments.begin(), setup.arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> reader_words = setup.output_reader;
    std::vector<char*> reader_argv;
    reader_argv.reserve(reader_words.size() + 1);
    for (std::string& word : reader_words)
        reader_argv.push_back(word.data());
    reader_argv.push_back(nullptr);
    int input[2] = {-1, -1};
    if (setup.piped_input && pipe(input) != 0)
        return;
    int output[2] = {-1, -1};
    if (!setup.output_reader.empty() && pipe(output) != 0)
        return;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = setup.columns;
    // A new terminal's modes are the system's defaults: taken from one made for the
    // purpose, they are known before the program can change them.
    int probe_master = -1;
    int probe_slave = -1;
    if (openpty(&probe_master, &probe_slave, nullptr, nullptr, nullptr) != 0)
        return;
    tcgetattr(probe_slave, &modes_at_start_);
    close(probe_master);
    close(probe_slave);
    child_ = forkpty(&master_, nullptr, &modes_at_start_, setup.columns != 0 ? &size : nullptr);
    if (child_ == 0) {
        setenv("TERM", setup.term, 1);
        if (setup.locale != nullptr)
            setenv("LC_ALL", setup.locale, 1);
        if (setup.ignore_interrupts)
            signal(SIGINT, SIG_IGN);
        if (setup.piped_input) {
            dup2(input[0], STDIN_FILENO);
            close(input[0]);
            close(input[1]);
        }
        if (setup.output_file != nullptr && setup.output_reader.empty()) {
            const int file = open(setup.output_file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(file, STDOUT_FILENO);
            close(file);
        }
        if (!setup.output_reader.empty()) {
            if (fork() == 0) {
                dup2(output[1], STDOUT_FILENO);
                close(output[0]);
                close(output[1]);
                const auto deadline = std::chrono::steady_clock::now() + default_patience;
                termios modes{};
                while (setup.reader_takes_the_terminal && tcgetattr(STDIN_FILENO, &modes) == 0 &&
                       (modes.c_lflag & ICANON) != 0 && std::chrono::steady_clock::now() < deadline)
                    usleep(1000);
                execv(argv[0], argv.data());
                _exit(127);
            }
            dup2(output[0], STDIN_FILENO);
            close(output[0]);
            close(output[1]);
            setenv("LESSHISTFILE", "-", 1); // a pager keeps no history of the test's keys
            unsetenv("LESS");
            execvp(reader_argv[0], reader_argv.data());
            _exit(127);
        }
        if (setup.interactive_shell) {
            setenv("PS1", "$ ", 1);
            setenv("HISTFILE", "/dev/null", 1); // the sessions' commands stay out of history
            execl("/bin/bash", "bash", "--norc", "--noprofile", "--noediting", "-i",
                  static_cast<char*>(nullptr));
        } else if (setup.shell_reads_after) {
            const char* script = "\"$0\"; status=$?; echo '[program ended]'; IFS= read -r left; "
                                 "printf 'left:[%s]\\n' \"$left\"; exit $status";
            execl("/bin/sh", "sh", "-c", script, path.c_str(), static_cast<char*>(nullptr));
        } else {
            execv(argv[0], argv.data());
        }
        _exit(127);
    }
    if (!setup.output_reader.empty()) {
        close(output[0]);
        close(output[1]);
    }
    if (setup.piped_input) {
        close(input[0]);
        std::signal(SIGPIPE, SIG_IGN); // a program that ended at once must not end the test
        // Small texts only: the pipe holds them whole, so this write does not wait.
        const std::string& text = *setup.piped_input;
        if (write(input[1], text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            std::perror("terminal_session: piped input");
        close(input[1]);
    }
}

terminal_session::~terminal_session()
{
    if (child_ > 0 && !ended_) {
        signal_foreground(SIGKILL); // a program that an interactive shell started
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0)
        close(master_);
}

std::string program_command(const std::string& name, const std::vector<std::string>& arguments)
{
    std::string command = program_path(name);
    for (const std::string& word : arguments)
        command += " " + word;
    return command;
}

bool terminal_session::type(const std::string& keys, std::chrono::seconds patience)
{
    const int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::size_t sent = 0;
    while (sent < keys.size() && std::chrono::steady_clock::now() < deadline) {
        const ssize_t written = write(master_, keys.data() + sent, keys.size() - sent);
        if (written > 0)
            sent += static_cast<std::size_t>(written);
        else if ((written < 0 && errno != EAGAIN && errno != EINTR) || !collect(10ms))
            break; // the terminal is gone, or will take no more now: collecting makes room
    }
    fcntl(master_, F_SETFL, flags);
    return sent == keys.size();
}

bool terminal_session::shows(const std::string& text, int times, std::chrono::seconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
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
    const auto deadline = std::chrono::steady_clock::now() + default_patience;
    while (!reaped()) {
        if (std::chrono::steady_clock::now() > deadline)
            return -1;
        if (!collect(10ms)) // the terminal closes a moment before the program ends
            std::this_thread::sleep_for(10ms);
    }
    // What the program wrote last may still be on its way through the terminal; the
    // terminal reports its other side closed only once it has given all of it.
    while (collect(100ms) && std::chrono::steady_clock::now() < deadline) {
    }
    return status_;
}

bool terminal_session::running() { return child_ > 0 && !reaped(); }

bool terminal_session::reaped()
{
    if (!ended_ && child_ > 0 && waitpid(child_, &status_, WNOHANG) == child_)
        ended_ = true;
    return ended_;
}

long terminal_session::processor_time_used() const
{
    std::ifstream stat("/proc/" + std::to_string(child_) + "/stat");
    const std::string line{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
    // The fields after the command's name, which is in parentheses and may hold blanks:
    // utime and stime are the 12th and 13th of them, in clock ticks.
    const std::size_t name_end = line.rfind(')');
    if (ended_ || name_end == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(name_end + 1));
    std::string field;
    long ticks = 0;
    for (int k = 1; k <= 13 && fields >> field; ++k)
        if (k >= 12)
            ticks += std::stol(field);
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

termios terminal_session::modes() const
{
    termios now{};
    tcgetattr(master_, &now);
    return now;
}

bool terminal_session::resize(unsigned short columns)
{
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    return ioctl(master_, TIOCSWINSZ, &size) == 0;
}

bool terminal_session::awaits_key()
{
    const auto deadline = std::chrono::steady_clock::now() + default_patience;
    while ((modes().c_lflag & ICANON) != 0) {
        if (std::chrono::steady_clock::now() > deadline || !running())
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

pid_t child_of(pid_t parent)
{
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                           "/children");
    pid_t child = 0;
    children >> child;
    return child;
}

pid_t terminal_session::program() const
{
    if (setup_.interactive_shell)
        return foreground_group();
    if (setup_.shell_reads_after || !setup_.output_reader.empty())
        return child_of(child_);
    return child_;
}

bool terminal_session::sleeps_in(bool (*waiting)(long number, long first_argument))
{
    const auto deadline = std::chrono::steady_clock::now() + default_patience;
    while (std::chrono::steady_clock::now() < deadline && running()) {
        const pid_t pid = program();
        if (pid <= 0)
            return false; // the shell's program has ended
        // A process asleep in a system call shows its number and arguments there; one
        // that runs shows "running".
        std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
        long number = -1;
        std::string first_argument;
        if (call >> number >> first_argument && waiting(number, std::stol(first_argument, nullptr, 16)))
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

bool terminal_session::edits_lines()
{
    if (!setup_.reader_takes_the_terminal)
        return awaits_key();
    // The program is started by the pager's process, once the pager has the terminal.
    const auto deadline = std::chrono::steady_clock::now() + default_patience;
    while (program() <= 0) {
        if (std::chrono::steady_clock::now() > deadline || !running())
            return false;
        std::this_thread::sleep_for(1ms);
    }
    // The editor waits for the bytes of a line in ppoll, as nothing else in the programs does.
    return sleeps_in([](long number, long) { return number == SYS_ppoll; });
}

bool terminal_session::waits_for_key()
{
    return sleeps_in(
        [](long number, long descriptor) { return number == SYS_read && descriptor == STDIN_FILENO; });
}

bool terminal_session::waits_for_the_rest_of_a_key()
{
    return sleeps_in([](long number, long) {
#ifdef SYS_poll
        if (number == SYS_poll)
            return true;
#endif
        return number == SYS_ppoll;
    });
}

pid_t terminal_session::foreground_group() const { return tcgetpgrp(master_); }

bool terminal_session::signal_foreground(int signal)
{
    const pid_t group = foreground_group();
    return group > 0 && kill(-group, signal) == 0;
}

bool same_modes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}
