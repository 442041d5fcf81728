// The character stack on its own: what each operation gives and what it writes.

#include "stack.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

namespace {

// A stack made empty, with std::cout captured so its messages can be read.
class character_stack : public testing::Test {
protected:
    void SetUp() override
    {
        // rdbuf gives back the buffer it replaces, kept so that TearDown can restore it. The swap
        // comes before null, so anything null wrote would be captured too.
        saved_ = std::cout.rdbuf(written_.rdbuf());
        null(&s);
    }
    // written_ is destroyed with the fixture, so std::cout must let go of its buffer first; later
    // output would otherwise go through a dangling pointer.
    void TearDown() override { std::cout.rdbuf(saved_); }

    // What the stack has written since the last call.
    std::string messages()
    {
        std::string text = written_.str();
        written_.str("");
        return text;
    }

    stack s;

private:
    std::ostringstream written_;
    std::streambuf* saved_ = nullptr;
};

// The two empty-stack messages differ only in their blanks: two before and one after for pop,
// three and two for top. An exact match therefore also tells which function wrote.
const std::string pop_message = "\n  the folder is empty ";
const std::string top_message = "\n   the folder is empty  ";
const std::string full_message = "\n  stack is full  ";

TEST_F(character_stack, empty_stack_reports_each_read_and_stays_empty)
{
    EXPECT_EQ(empty(&s), 1);
    EXPECT_EQ(messages(), "") << "empty writes nothing";
    EXPECT_EQ(pop(&s), 0);
    EXPECT_EQ(messages(), pop_message);
    EXPECT_EQ(top(&s), 0);
    EXPECT_EQ(messages(), top_message);
    EXPECT_EQ(s.top, -1);
    EXPECT_EQ(pop(&s), 0);
    EXPECT_EQ(messages(), pop_message) << "every empty pop writes its message again";
}

TEST_F(character_stack, last_in_first_out)
{
    push('+', &s);
    push('*', &s);
    EXPECT_EQ(top(&s), '*');
    EXPECT_EQ(pop(&s), '*') << "top leaves the character in place";
    EXPECT_EQ(pop(&s), '+');
    EXPECT_EQ(empty(&s), 1);
    EXPECT_EQ(messages(), "");
}

TEST_F(character_stack, holds_one_hundred_characters)
{
    // The digits repeat, so the last push, k = 99, stores '9', which the pop after the refused '!'
    // must give.
    for (int k = 0; k < 100; ++k)
        push(static_cast<signed char>('0' + k % 10), &s);
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(empty(&s), 0);
    push('!', &s);
    EXPECT_EQ(messages(), full_message);
    EXPECT_EQ(s.top, 99);
    EXPECT_EQ(pop(&s), '9') << "the refused character was not stored";
}

TEST_F(character_stack, null_empties_a_full_stack)
{
    for (int k = 0; k < 100; ++k)
        push('x', &s);
    null(&s);
    EXPECT_EQ(empty(&s), 1);
    push('y', &s);
    EXPECT_EQ(pop(&s), 'y');
    EXPECT_EQ(messages(), "");
}

TEST_F(character_stack, high_codes_come_back_with_their_sign)
{
    // As a signed char 233 becomes 233 - 256 = -23, and the wider result of pop keeps that sign.
    // Narrowing it to signed char and then to unsigned char gives 256 - 23 = 233 again.
    const signed char e_acute = static_cast<signed char>(233);
    push(e_acute, &s);
    push(e_acute, &s);
    EXPECT_EQ(top(&s), -23);
    const std::int16_t popped = pop(&s);
    EXPECT_EQ(popped, -23);
    EXPECT_EQ(static_cast<unsigned char>(static_cast<signed char>(popped)), 233);
}

} // namespace
