// The tagged stack's hook while more than one stack is watched: the end of one watch leaves the
// others heard.

#include "tagged_stack_trace.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(watched_tagged_stacks, the_hook_stays_while_any_is_watched)
{
    stack first;
    stack second;
    const std::int16_t u_f = 0;
    {
        const watched_tagged_stack watching_first{"s", &first, &u_f};
        {
            const watched_tagged_stack watching_second{"t", &second, &u_f};
        }
        EXPECT_NE(stack::observer, nullptr) << "the second watch ended the first's";
    }
    EXPECT_EQ(stack::observer, nullptr);
}

} // namespace
