// numchain at a real terminal (a pseudo-terminal): the screen is cleared, the key at the
// end is awaited and not echoed, and the terminal's modes come back as they were, also
// when Ctrl-C ends the wait.

#include "harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

class terminal_session {
public:
    explicit terminal_session(const std::string& name)
    {
        child_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (child_ == 0) {
            setenv("TERM", "xterm", 1);
            const std::string path = program_path(name);
            execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~terminal_session()
    {
        if (child_ > 0 && !ended_) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        if (master_ >= 0)
            close(master_);
    }
    terminal_session(const terminal_session&) = delete;
    terminal_session& operator=(const terminal_session&) = delete;

    bool started() const { return child_ > 0; }

    void type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

    // Collects the screen output until it holds `text`; false if it does not come in time.
    bool read_until(const std::string& text, std::chrono::milliseconds limit = 5s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (screen.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || !read_some(50ms))
                return false;
        }
        return true;
    }

    // Reads whatever arrives within `wait`; false once the terminal has closed.
    bool read_some(std::chrono::milliseconds wait)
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

    bool running()
    {
        int status;
        return waitpid(child_, &status, WNOHANG) == 0;
    }

    // Waits for the program to end and gives its wait status.
    int wait_for_end()
    {
        int status = 0;
        for (int tries = 0; tries < 500; ++tries) {
            read_some(10ms);
            if (waitpid(child_, &status, WNOHANG) == child_) {
                ended_ = true;
                return status;
            }
        }
        return -1;
    }

    termios modes() const
    {
        termios now{};
        tcgetattr(master_, &now);
        return now;
    }

    // Waits until the program has taken the terminal out of canonical mode for its key.
    bool awaits_key()
    {
        for (int tries = 0; tries < 200; ++tries) {
            if ((modes().c_lflag & ICANON) == 0)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    std::string screen;

private:
    int master_ = -1;
    pid_t child_ = -1;
    bool ended_ = false;
};

bool same_modes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

TEST(terminal, clears_waits_for_an_unechoed_key_and_restores_the_modes)
{
    terminal_session numchain("numchain");
    ASSERT_TRUE(numchain.started());
    const termios before = numchain.modes();

    ASSERT_TRUE(numchain.read_until("number(A): "));
    EXPECT_EQ(numchain.screen.rfind("\x1b[H\x1b[2J", 0), 0u) << "the first output clears the screen";
    numchain.type("123456789\n");
    ASSERT_TRUE(numchain.read_until("number(B): "));
    numchain.type("1\n");
    ASSERT_TRUE(numchain.read_until("**123--"));
    EXPECT_NE(numchain.screen.find("123456789\r\n"), std::string::npos) << "typed lines are echoed";

    ASSERT_TRUE(numchain.awaits_key());
    EXPECT_EQ(numchain.modes().c_lflag & ECHO, 0u);
    EXPECT_NE(numchain.modes().c_lflag & ISIG, 0u) << "Ctrl-C must still work while waiting";
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(numchain.running()) << "the program must wait for the key";

    const std::size_t before_key = numchain.screen.size();
    numchain.type("x");
    const int status = numchain.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(numchain.screen.find('x', before_key), std::string::npos) << "the key is not echoed";
    EXPECT_TRUE(same_modes(numchain.modes(), before));
}

TEST(terminal, ctrl_c_while_waiting_restores_the_modes_and_ends_by_the_signal)
{
    terminal_session numchain("numchain");
    ASSERT_TRUE(numchain.started());
    const termios before = numchain.modes();
    ASSERT_TRUE(numchain.read_until("number(A): "));
    numchain.type("1\n");
    ASSERT_TRUE(numchain.read_until("number(B): "));
    numchain.type("2\n");
    ASSERT_TRUE(numchain.read_until("**1--"));
    ASSERT_TRUE(numchain.awaits_key());

    numchain.type("\x03");
    const int status = numchain.wait_for_end();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_TRUE(same_modes(numchain.modes(), before));
}

} // namespace
