// What the harness leaves behind when a run goes wrong: a program that fails to start
// must leave no descriptor of the run open.

#include "harness.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <stdexcept>

namespace {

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

} // namespace
