// The stack's hook while more than one stack is watched: the end of one watch leaves the
// others heard.

#include "stack_trace.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(watched_stacks, the_hook_stays_while_any_is_watched)
{
    stack first{};
    stack second{};
    {
        const watched_stack watching_first{"s", &first};
        {
            const watched_stack watching_second{"t", &second};
        }
        EXPECT_NE(stack_observer, nullptr) << "the second watch ended the first's";
    }
    EXPECT_EQ(stack_observer, nullptr);
}

} // namespace
