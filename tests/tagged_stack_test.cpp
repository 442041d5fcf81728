// The operator stack of algtorpn on its own: what each read delivers, and what the flag of
// the tagged reads says.

#include "tagged_stack.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Values a tagged read must overwrite, or leave alone, so that either shows.
constexpr signed char untouched = '?';
constexpr std::int16_t no_flag_yet = -7;

TEST(tagged_stack, new_stack_delivers_nothing_and_stays_empty)
{
    stack s;
    EXPECT_EQ(s.empty(), 1);

    signed char x = untouched;
    std::int16_t u_f = no_flag_yet;
    s.top_t(x, u_f);
    EXPECT_EQ(u_f, 1);
    EXPECT_EQ(x, untouched);

    // Reset because top_t has just left 1 here: without this, a pop_t that sets nothing would
    // still pass.
    u_f = no_flag_yet;
    s.pop_t(x, u_f);
    EXPECT_EQ(u_f, 1);
    EXPECT_EQ(x, untouched);

    EXPECT_EQ(s.empty(), 1) << "an empty read must not move the top";
    s.push('a');
    EXPECT_EQ(s.pop(), 'a');
    EXPECT_EQ(s.empty(), 1);
}

TEST(tagged_stack, tagged_reads_on_a_filled_stack)
{
    stack s;
    s.push('(');
    s.push('+');

    signed char x = untouched;
    std::int16_t u_f = no_flag_yet;
    s.top_t(x, u_f);
    EXPECT_EQ(x, '+');
    EXPECT_EQ(u_f, 0);

    x = untouched;
    u_f = no_flag_yet;
    s.pop_t(x, u_f);
    EXPECT_EQ(x, '+') << "top_t left the character in place";
    EXPECT_EQ(u_f, 0);

    EXPECT_EQ(s.empty(), 0);
    EXPECT_EQ(s.pop(), '(');
    EXPECT_EQ(s.empty(), 1);
}

TEST(tagged_stack, flag_goes_to_one_and_back_to_zero)
{
    stack s;
    signed char x = untouched;
    std::int16_t u_f = 0;
    s.pop_t(x, u_f);
    EXPECT_EQ(u_f, 1);
    s.push('*');
    s.top_t(x, u_f);
    EXPECT_EQ(u_f, 0);
    EXPECT_EQ(x, '*');
    // Taking the last character still gives 0: the flag says whether this read delivered, not
    // whether anything is left. The next top_t is the first to give 1.
    s.pop_t(x, u_f);
    EXPECT_EQ(u_f, 0);
    s.top_t(x, u_f);
    EXPECT_EQ(u_f, 1) << "the last element is gone";
    EXPECT_EQ(x, '*') << "the character of the last delivery stays";
}

TEST(tagged_stack, fifty_pushes_then_fifty_pops_in_reverse)
{
    stack s;
    // The codes run from '0' to '0' + 49, which is 97 in ASCII, so all fifty differ and fit a
    // signed char, and a wrong order shows.
    for (int k = 0; k < 50; ++k)
        s.push(static_cast<signed char>('0' + k));
    signed char x = untouched;
    std::int16_t u_f = no_flag_yet;
    s.top_t(x, u_f);
    EXPECT_EQ(x, '0' + 49);
    EXPECT_EQ(u_f, 0);
    for (int k = 49; k >= 0; --k) {
        ASSERT_EQ(s.empty(), 0) << k + 1 << " left";
        EXPECT_EQ(s.pop(), '0' + k);
    }
    EXPECT_EQ(s.empty(), 1);
}

TEST(tagged_stack, characters_come_back_unchanged_whatever_their_code)
{
    const signed char codes[] = {'\0', static_cast<signed char>(0xe9), -128, 127, -1, ' '};
    stack s;
    for (signed char c : codes)
        s.push(c);
    signed char x = untouched;
    std::int16_t u_f = no_flag_yet;
    // Each code is one byte, so sizeof gives their count, 6, and k runs from 5 down to 0. k is
    // signed, so the loop can end at -1.
    for (int k = sizeof codes - 1; k >= 0; --k) {
        s.pop_t(x, u_f);
        ASSERT_EQ(u_f, 0);
        EXPECT_EQ(x, codes[k]);
    }
    s.pop_t(x, u_f);
    EXPECT_EQ(u_f, 1) << "a stored NUL counts as an element, not as the end";
}

// No caller goes past either limit; if one did, the stack keeps to its array.
TEST(tagged_stack, limits_leave_the_stack_as_it_was)
{
    stack s;
    // An empty pop gives the same value as a popped NUL, so the result alone cannot tell the two
    // apart; the tagged reads have the flag for that.
    EXPECT_EQ(s.pop(), '\0');
    EXPECT_EQ(s.empty(), 1) << "an empty pop must not move the top below -1";

    for (int k = 0; k < 50; ++k)
        s.push('a');
    s.push('z');
    EXPECT_EQ(s.pop(), 'a') << "the 51st character was not stored";
    // One 'a' is already popped, so 49 remain; the empty check after the loop then shows that the
    // refused push added no element.
    for (int k = 1; k < 50; ++k)
        EXPECT_EQ(s.pop(), 'a');
    EXPECT_EQ(s.empty(), 1);
}

} // namespace
