// The two ways the tests run a program, checked for what they leave behind: a run that
// fails to start must close every descriptor it opened, and a session whose program has
// been found ended must still give that program's status.

#include "harness.h"
#include "terminal_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <sys/wait.h>

namespace {

using namespace std::chrono_literals;

std::ptrdiff_t open_descriptors()
{
    const std::filesystem::directory_iterator fds("/proc/self/fd");
    return std::distance(begin(fds), end(fds));
}

TEST(harness, a_program_that_cannot_start_leaves_no_descriptor_open)
{
    const std::ptrdiff_t before = open_descriptors();
    for (int run = 0; run < 3; ++run)
        EXPECT_THROW(run_program("no_such_program", "1\n"), std::runtime_error);
    EXPECT_EQ(open_descriptors(), before);
}

TEST(harness, a_session_found_ended_still_gives_the_status)
{
    terminal_session numchain("numchain");
    ASSERT_TRUE(numchain.shows("number(A): "));
    ASSERT_TRUE(numchain.type("1\n"));
    ASSERT_TRUE(numchain.shows("number(B): "));
    ASSERT_TRUE(numchain.type("2\n"));
    ASSERT_TRUE(numchain.shows("**1--"));
    ASSERT_TRUE(numchain.awaits_key());
    ASSERT_TRUE(numchain.type("x"));
    for (int tries = 0; tries < 500 && numchain.running(); ++tries) {
        numchain.collect(10ms);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(numchain.running());
    const int status = numchain.end_status();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
