// numchain at a real terminal (a pseudo-terminal): the screen is cleared, the key at the
// end is awaited and not echoed, and the terminal's modes come back as they were, also
// when Ctrl-C ends the wait; and the session itself, which must keep the status of a
// program it has found ended.

#include "terminal_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

namespace {

using namespace std::chrono_literals;

TEST(terminal, clears_waits_for_an_unechoed_key_and_restores_the_modes)
{
    terminal_session numchain("numchain");
    ASSERT_TRUE(numchain.started());
    const termios before = numchain.modes();

    ASSERT_TRUE(numchain.shows("number(A): "));
    EXPECT_EQ(numchain.screen.rfind("\x1b[H\x1b[2J", 0), 0u) << "the first output clears the screen";
    ASSERT_TRUE(numchain.type("123456789\n"));
    ASSERT_TRUE(numchain.shows("number(B): "));
    ASSERT_TRUE(numchain.type("1\n"));
    ASSERT_TRUE(numchain.shows("**123--"));
    EXPECT_NE(numchain.screen.find("123456789\r\n"), std::string::npos) << "typed lines are echoed";

    ASSERT_TRUE(numchain.awaits_key());
    EXPECT_EQ(numchain.modes().c_lflag & ECHO, 0u);
    EXPECT_NE(numchain.modes().c_lflag & ISIG, 0u) << "Ctrl-C must still work while waiting";
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(numchain.running()) << "the program must wait for the key";

    const std::size_t before_key = numchain.screen.size();
    ASSERT_TRUE(numchain.type("x"));
    const int status = numchain.end_status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(numchain.screen.find('x', before_key), std::string::npos) << "the key is not echoed";
    EXPECT_TRUE(same_modes(numchain.modes(), before));
}

// Types 1 and 2 into numchain and waits until it waits for the key at the end.
testing::AssertionResult adds_1_and_2_up_to_the_key(terminal_session& numchain)
{
    if (numchain.shows("number(A): ") && numchain.type("1\n") && numchain.shows("number(B): ") &&
        numchain.type("2\n") && numchain.shows("**1--") && numchain.awaits_key())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the screen so far: " << testing::PrintToString(numchain.screen);
}

TEST(terminal, ctrl_c_while_waiting_restores_the_modes_and_ends_by_the_signal)
{
    terminal_session numchain("numchain");
    ASSERT_TRUE(numchain.started());
    const termios before = numchain.modes();
    ASSERT_TRUE(adds_1_and_2_up_to_the_key(numchain));

    ASSERT_TRUE(numchain.type("\x03"));
    const int status = numchain.end_status();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_TRUE(same_modes(numchain.modes(), before));
}

// With --step the program waits for a key after each step of its trace: each key brings
// exactly one step more, the result comes after the last, and the modes come back.
TEST(terminal, step_waits_for_a_key_after_each_step)
{
    terminal_session numchain("numchain", {"--step"});
    ASSERT_TRUE(numchain.started());
    const termios before = numchain.modes();
    ASSERT_TRUE(numchain.shows("number(A): "));
    ASSERT_TRUE(numchain.type("999\n"));
    ASSERT_TRUE(numchain.shows("number(B): "));
    ASSERT_TRUE(numchain.type("1\n"));

    const std::vector<std::string> steps = {
        "stoi: sum = 999;",
        "stoi: start1 -> [999] -> null",
        "stoi: sum = 1;",
        "stoi: start2 -> [1] -> null",
        "add: q->info 1 + p->info 999",
        "add: carry 1 is left",
        "add: start3 -> [1000] -> [1] -> null",
        "print: the groups' digits",
        "print: reversed",
        "A+B= 1000", // the result, after the last step
    };
    for (std::size_t k = 0; k + 1 < steps.size(); ++k) {
        SCOPED_TRACE("step " + std::to_string(k + 1) + ": " + steps[k]);
        ASSERT_TRUE(numchain.shows(steps[k]));
        ASSERT_TRUE(numchain.awaits_key());
        numchain.collect(150ms);
        EXPECT_EQ(numchain.occurrences(steps[k + 1]), 0) << "nothing more may come before the key";
        ASSERT_TRUE(numchain.type("x"));
    }
    ASSERT_TRUE(numchain.shows("**999--"));
    ASSERT_TRUE(numchain.awaits_key());
    ASSERT_TRUE(numchain.type("x"));
    const int status = numchain.end_status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(numchain.occurrences("x"), 0) << "no key is echoed";
    EXPECT_TRUE(same_modes(numchain.modes(), before));
}

// A program that running() has found ended, and so reaped, still gives its status.
TEST(terminal, a_program_found_ended_still_gives_its_status)
{
    terminal_session numchain("numchain");
    ASSERT_TRUE(adds_1_and_2_up_to_the_key(numchain));
    ASSERT_TRUE(numchain.type("x"));
    for (int tries = 0; tries < 500 && numchain.running(); ++tries) {
        numchain.collect(10ms);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(numchain.running());
    const int status = numchain.end_status();
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
