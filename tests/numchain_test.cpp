// numchain as its user meets it: two lines typed, the exact text written back.

#include "dialogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals; // "..."s keeps a NUL inside; "\xe9"s + "1" ends the escape

const std::string prompt_a = "\n  please enter number(A): ";
const std::string prompt_b = "\n  please enter number(B): ";
const std::string refusal = "\n  number is illegal.enter again.";

// What numchain writes after both numbers were taken: the sum and, unless A was empty,
// A's most significant group as an item.
std::string result(const std::string& digits, const std::string& item)
{
    return "\n  A+B= " + digits + "\n" + (item.empty() ? "" : "  **" + item + "--");
}

// Both numbers taken at the first asking.
std::string sum_of(const std::string& digits, const std::string& item)
{
    return prompt_a + prompt_b + result(digits, item);
}

const std::vector<dialogue> dialogues = {
    // The sum, and A's most significant group.
    {"typical", "123456789\n1\n", sum_of("123456790", "123"), 0},
    {"carry_into_new_group", "999\n1\n", sum_of("1000", "999"), 0},
    {"column_sum_and_carry_node", "999\n999\n", sum_of("1998", "999"), 0},
    {"carry_through_groups", "999999\n1\n", sum_of("1000000", "999"), 0},
    {"longer_number_second", "1\n999999\n", sum_of("1000000", "1"), 0},
    {"two_carries", "500500\n500500\n", sum_of("1001000", "500"), 0},
    {"shorter_first", "5\n12345\n", sum_of("12350", "5"), 0},
    {"inner_zero_group", "1000\n0\n", sum_of("1000", "1"), 0},
    // Only the most significant group loses its leading zeros.
    {"zero_top_group_shows_next_zeros", "0005\n5\n", sum_of("010", "0"), 0},
    {"typed_leading_zeros", "0001\n0\n", sum_of("001", "0"), 0},
    {"zeros_of_two_lengths", "000\n0000\n", sum_of("000", "0"), 0},
    {"zero", "0\n0\n", sum_of("0", "0"), 0},
    // An empty line is zero and has no groups, so no item.
    {"empty_a", "\n5\n", sum_of("5", ""), 0},
    {"both_empty", "\n\n", sum_of("0", ""), 0},
    // Lines from other systems, and a last line without its line end.
    {"crlf_line_ends", "12\r\n3\r\n", sum_of("15", "12"), 0},
    {"cr_alone_is_empty", "\r\n7\n", sum_of("7", ""), 0},
    {"last_line_unended", "5\n7", sum_of("12", "5"), 0},
    // A line with anything but digits is refused, and the same number asked for again.
    {"letter_refused", "12a\n5\n0\n", prompt_a + refusal + prompt_a + prompt_b + result("5", "5"), 0},
    {"blank_refused", "1 2\n5\n0\n", prompt_a + refusal + prompt_a + prompt_b + result("5", "5"), 0},
    {"sign_refused", "-5\n+5\n5\n0\n",
     prompt_a + refusal + prompt_a + refusal + prompt_a + prompt_b + result("5", "5"), 0},
    {"point_refused_in_b", "1\n1.5\n2\n", prompt_a + prompt_b + refusal + prompt_b + result("3", "1"), 0},
    {"high_code_refused", "1\xe9\n1\n1\n", prompt_a + refusal + prompt_a + prompt_b + result("2", "1"), 0},
    {"nul_refused", "1\0"s + "2\n3\n4\n", prompt_a + refusal + prompt_a + prompt_b + result("7", "3"), 0},
    {"cr_inside_refused", "1\r2\n3\n4\n", prompt_a + refusal + prompt_a + prompt_b + result("7", "3"), 0},
    // The input ends before a number: nothing but the prompts, and status 1.
    {"no_input", "", prompt_a, 1},
    {"input_ends_before_b", "5\n", prompt_a + prompt_b, 1},
    {"unended_a_then_end", "5", prompt_a + prompt_b, 1},
    {"input_ends_after_refusal", "x\n", prompt_a + refusal + prompt_a, 1},
};

class numchain_dialogue : public testing::TestWithParam<dialogue> {};

TEST_P(numchain_dialogue, writes_exactly) { expect_dialogue("numchain", GetParam()); }

// The status numchain ends with on `typed`: 0 once it has taken two lines of digits, and 1
// when the input ends before that. A last line without its line end counts as a line.
int status_for(const std::string& typed)
{
    int taken = 0;
    for (std::size_t start = 0; start < typed.size() && taken < 2;) {
        const std::size_t end = std::min(typed.find('\n', start), typed.size());
        std::string line = typed.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of("0123456789") == std::string::npos)
            ++taken;
        start = end + 1;
    }
    return taken == 2 ? 0 : 1;
}

// End of input may come at any byte: mid-line, before the line end, before the key.
TEST_P(numchain_dialogue, every_cut_ends) { expect_every_cut_ends("numchain", GetParam().typed, status_for); }

// The trace goes to standard error alone: what the row writes and how it ends stay as they are.
TEST_P(numchain_dialogue, trace_changes_no_output)
{
    expect_trace_changes_nothing("numchain", GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(table, numchain_dialogue, testing::ValuesIn(dialogues), row_name);

// The sum as numchain writes it: no leading zeros, and 0 for nothing at all.
std::string decimal_sum(const std::string& a, const std::string& b)
{
    const std::string digits = column_sum(a, b);
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

// A's most significant group: its leftmost one to three characters, as a number.
std::string top_group(const std::string& a)
{
    const std::size_t width = a.size() % 3 == 0 ? 3 : a.size() % 3;
    return std::to_string(std::stoi(a.substr(0, width)));
}

std::string random_digits(std::mt19937& generator, std::size_t count)
{
    std::uniform_int_distribution<int> digit(0, 9);
    std::string digits(count, '0');
    for (char& c : digits)
        c = static_cast<char>('0' + digit(generator));
    digits[0] = static_cast<char>('1' + digit(generator) % 9);
    return digits;
}

TEST(numchain_long_numbers, sum_matches_digit_by_digit_addition)
{
    std::mt19937 generator(20261222);
    struct lengths {
        std::size_t a, b;
    };
    // 300000 digits a number: its nodes and the sum's fill seven of the node pool's blocks,
    // which double from 64 KiB; the last two are mapped apart, in huge pages where there are.
    for (const lengths& n : {lengths{3000, 3000}, lengths{4999, 5000}, lengths{7001, 12}, lengths{1, 9000},
                             lengths{300000, 300000}}) {
        const std::string a = random_digits(generator, n.a);
        const std::string b = random_digits(generator, n.b);
        const outcome run = run_program("numchain", a + "\n" + b + "\n");
        EXPECT_EQ(run.out, prompt_a + prompt_b + result(decimal_sum(a, b), top_group(a)))
            << n.a << " and " << n.b << " digits";
        EXPECT_EQ(run.status, 0);
    }
}

TEST(numchain_long_numbers, carry_runs_through_every_group)
{
    const std::string nines(6000, '9');
    const outcome run = run_program("numchain", nines + "\n1\n");
    EXPECT_EQ(run.out, prompt_a + prompt_b + result("1" + std::string(6000, '0'), "999"));
}

// ---- The trace -----------------------------------------------------------------------

// What --trace writes to standard error, after its legend: each chain as it is taken, each
// column, the sum chain and the order print reads it.
const std::vector<traced_run> traces = {
    {"carry_and_carry_node", "999999\n1\n",
     "numchain.cpp:«TRACE_PHASE(\"stoi(str, s, l): groups of …»  stoi(str, s, l): groups of three from the "
     "right end of str: s=&start1 l=&last1 str.size()=6\n"
     "  numchain.cpp:«append(sum, s, l);»  sum=999  start1 -> [999]<-last1 -> null                  "
     "append(sum, s, l)\n"
     "  numchain.cpp:«append(sum, s, l);»  sum=999  start1 -> [999] -> [999]<-last1 -> null         "
     "append(sum, s, l)\n"
     "numchain.cpp:«TRACE_PHASE(\"stoi(str, s, l): groups of …»  stoi(str, s, l): groups of three from the "
     "right end of str: s=&start2 l=&last2 str.size()=1\n"
     "  numchain.cpp:«append(sum, s, l);»  sum=1  start2 -> [1]<-last2 -> null                      "
     "append(sum, s, l)\n"
     "numchain.cpp:«TRACE_PHASE(\"add(s, l): p walks the chai…»  add(s, l): p walks the chain at *s, q the "
     "one at *l, the sum into start3 .. last3: s=&start1 l=&start2\n"
     "  numchain.cpp:«const std::int16_t sum = static_cast<std…»+2  sum=1000 carry=1  start1 -> [999]<-p -> "
     "[999]<-last1 -> null  start2 -> [1]<-q,last2 -> null  start3 -> [1000]<-last3 -> null  sum = q->info + "
     "p->info + carry; carry = sum / 1000; append(sum, &start3, &last3)\n"
     "  numchain.cpp:«const std::int16_t sum = static_cast<std…»#2+2  sum=1000 carry=1  start1 -> [999] -> "
     "[999]<-p,last1 -> null  start2 -> [1]<-last2 -> null  (q = null)  start3 -> [1000] -> [1000]<-last3 -> "
     "null  sum = p->info + carry; carry = sum / 1000; append(sum, &start3, &last3)\n"
     "  numchain.cpp:«append(carry, &start3, &last3);»  carry=1  start1 -> [999] -> [999]<-last1 -> null  (p "
     "= null)  start3 -> [1000] -> [1000] -> [1]<-last3 -> null  append(carry, &start3, &last3)\n"
     "numchain.cpp:«TRACE_PHASE(\"print(): the digits of each…»  print(): the digits of each group from "
     "start3 on, least significant first, then reversed\n"
     "  numchain.cpp:«for (int j = 0; j < 3; ++j, i = static_c…»+1  p->info=1000  start1 -> [999] -> "
     "[999]<-last1 -> null  start2 -> [1]<-last2 -> null  start3 -> [1000]<-p -> [1000] -> [1]<-last3 -> "
     "null  the three low digits of p->info\n"
     "  numchain.cpp:«for (int j = 0; j < 3; ++j, i = static_c…»+1  p->info=1000  start3 -> [1000] -> "
     "[1000]<-p -> [1]<-last3 -> null  the three low digits of p->info\n"
     "  numchain.cpp:«for (int j = 0; j < 3 && i != 0; ++j, i …»+1  p->info=1  start3 -> [1000] -> [1000] -> "
     "[1]<-p,last3 -> null  the digits of p->info but its leading zeros\n"
     "  numchain.cpp:«sum.resize(digits);»+3  sum=\"1000000\"  start3 -> [1000] -> [1000] -> [1]<-last3 -> "
     "null  (p = null)  std::reverse(sum.begin(), sum.end()): the result line\n"},
    {"shorter_first", "5\n12345\n",
     "numchain.cpp:«TRACE_PHASE(\"stoi(str, s, l): groups of …»  stoi(str, s, l): groups of three from the "
     "right end of str: s=&start1 l=&last1 str.size()=1\n"
     "  numchain.cpp:«append(sum, s, l);»  sum=5  start1 -> [5]<-last1 -> null                      "
     "append(sum, s, l)\n"
     "numchain.cpp:«TRACE_PHASE(\"stoi(str, s, l): groups of …»  stoi(str, s, l): groups of three from the "
     "right end of str: s=&start2 l=&last2 str.size()=5\n"
     "  numchain.cpp:«append(sum, s, l);»  sum=345  start2 -> [345]<-last2 -> null                  "
     "append(sum, s, l)\n"
     "  numchain.cpp:«append(sum, s, l);»  sum=12  start2 -> [345] -> [12]<-last2 -> null           "
     "append(sum, s, l)\n"
     "numchain.cpp:«TRACE_PHASE(\"add(s, l): p walks the chai…»  add(s, l): p walks the chain at *s, q the "
     "one at *l, the sum into start3 .. last3: s=&start2 l=&start1\n"
     "  numchain.cpp:«const std::int16_t sum = static_cast<std…»+2  sum=350 carry=0  start1 -> [5]<-q,last1 "
     "-> null  start2 -> [345]<-p -> [12]<-last2 -> null  start3 -> [350]<-last3 -> null  sum = q->info + "
     "p->info + carry; carry = sum / 1000; append(sum, &start3, &last3)\n"
     "  numchain.cpp:«const std::int16_t sum = static_cast<std…»#2+2  sum=12 carry=0  start1 -> [5]<-last1 "
     "-> null  (q = null)  start2 -> [345] -> [12]<-p,last2 -> null  start3 -> [350] -> [12]<-last3 -> null  "
     "sum = p->info + carry; carry = sum / 1000; append(sum, &start3, &last3)\n"
     "numchain.cpp:«TRACE_PHASE(\"print(): the digits of each…»  print(): the digits of each group from "
     "start3 on, least significant first, then reversed\n"
     "  numchain.cpp:«for (int j = 0; j < 3; ++j, i = static_c…»+1  p->info=350  start1 -> [5]<-last1 -> "
     "null  start2 -> [345] -> [12]<-last2 -> null  start3 -> [350]<-p -> [12]<-last3 -> null  the three low "
     "digits of p->info\n"
     "  numchain.cpp:«for (int j = 0; j < 3 && i != 0; ++j, i …»+1  p->info=12  start3 -> [350] -> "
     "[12]<-p,last3 -> null  the digits of p->info but its leading zeros\n"
     "  numchain.cpp:«sum.resize(digits);»+3  sum=\"12350\"  start3 -> [350] -> [12]<-last3 -> null  (p = "
     "null)  std::reverse(sum.begin(), sum.end()): the result line\n"},
};

class numchain_trace : public testing::TestWithParam<traced_run> {};

TEST_P(numchain_trace, writes_each_step) { expect_trace("numchain", GetParam()); }

INSTANTIATE_TEST_SUITE_P(table, numchain_trace, testing::ValuesIn(traces),
                         [](const testing::TestParamInfo<traced_run>& row) { return row.param.name; });

// A phase of more than 50 steps shows its first 40 and its last 10, and a chain of more
// than 20 nodes its first and last 5, with a pointer into the nodes between drawn by its
// place. The last steps are drawn when the phase ends, from what they noted: each shows
// the chain as it stood at its own step.
TEST(numchain_trace, long_phases_and_chains_show_their_ends)
{
    const outcome run = run_program("numchain", std::string(300, '9') + "\n1\n", child_setup{{"--trace"}});
    const std::string trace = lines_as_text(run.err);
    const std::string five_nines = repeated(" -> [999]", 5);
    // 100 groups: 50 left out, and the 91st step shows the chain at its 91st node.
    EXPECT_NE(trace.find("  ... 50 steps left out ...\n"
                         "  numchain.cpp:«append(sum, s, l);»  sum=999  start1" +
                         five_nines + " -> ... 81 nodes ..." + repeated(" -> [999]", 4) +
                         " -> [999]<-last1 -> null"),
              std::string::npos)
        << trace;
    // 100 columns and the carry: 101 steps, 51 left out; p in the middle of A's chain.
    EXPECT_NE(trace.find("  ... 51 steps left out ...\n"), std::string::npos);
    EXPECT_NE(trace.find(
                  "  numchain.cpp:«const std::int16_t sum = static_cast<std…»#2+2  sum=1000 carry=1  start1" +
                  five_nines + " -> ... 90 nodes, p at node 92 of 100 ..."),
              std::string::npos);
    EXPECT_NE(
        trace.find(" -> [1000] -> [1000] -> [1000]<-p -> [1000] -> [1]<-last3 -> null  the three low digits"),
        std::string::npos);
    // A long text shows its first and last 30 characters.
    EXPECT_NE(
        trace.find("sum=\"1" + std::string(29, '0') + "\"...(241 bytes)...\"" + std::string(30, '0') + "\""),
        std::string::npos);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'),
              1 + (1 + 40 + 1 + 10) + (1 + 1) + 2 * (1 + 40 + 1 + 10));
}

} // namespace
