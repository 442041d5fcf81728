// numring as its user meets it: blocks typed for two numbers, the exact text written back;
// and at a terminal, each prompt shown before its entry and the key waits.

#include "dialogue.h"
#include "terminal_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

namespace {

using namespace std::string_literals; // "..."s keeps a NUL inside; "\xe9"s + "1" ends the escape

const std::string first_label = "\n  enter first number(-1) to End:\n";
const std::string second_label = "\n  enter second number(-1) to End:\n";
const std::string prompt = "\n  one block(3 digit):";
const std::string refusal = "block is illegal.enter again.";
const std::string sum_label = "\n  sum of two number is : ";

// The prompts for `count` entries that were taken: a block or the closing -1.
std::string taken(int count)
{
    std::string prompts;
    for (int k = 0; k < count; ++k)
        prompts += prompt;
    return prompts;
}

// The prompt for an entry that was refused.
const std::string refused = prompt + refusal;

// The whole dialogue when no entry was refused: the first number took `first` entries,
// the second `second`, -1 included.
std::string sum_of(int first, int second, const std::string& digits)
{
    return first_label + taken(first) + second_label + taken(second) + sum_label + digits;
}

const std::vector<dialogue> dialogues = {
    // The sum, every block written with three digits, the most significant one too.
    {"typical", "1\n999\n-1\n1\n-1\n", sum_of(3, 2, "002000"), 0},
    {"shorter_first", "5 -1\n123 456 -1\n", sum_of(2, 3, "123461"), 0},
    {"three_columns", "1 2 3 -1\n4 5 6 -1\n", sum_of(4, 4, "005007009"), 0},
    {"carry_through_the_first", "999 999 -1\n1 -1\n", sum_of(3, 2, "001000000"), 0},
    {"carry_through_the_second", "1 -1\n999 999 -1\n", sum_of(2, 3, "001000000"), 0},
    {"carry_into_a_new_block", "500 -1\n500 -1\n", sum_of(2, 2, "001000"), 0},
    {"largest_column", "999 -1\n999 -1\n", sum_of(2, 2, "001998"), 0},
    {"two_digit_block", "12 -1\n34 -1\n", sum_of(2, 2, "046"), 0},
    {"zero", "0 -1\n0 -1\n", sum_of(2, 2, "000"), 0},
    {"inner_zero_blocks", "1 0 5 -1\n0 -1\n", sum_of(4, 2, "001000005"), 0},
    {"zero_top_block_kept", "0 5 -1\n0 -1\n", sum_of(3, 2, "000005"), 0},
    // A number without blocks is zero; two of them leave the label alone.
    {"first_without_blocks", "-1\n7 -1\n", sum_of(1, 2, "007"), 0},
    {"second_without_blocks", "7 -1\n-1\n", sum_of(2, 1, "007"), 0},
    {"both_without_blocks", "-1\n-1\n", sum_of(1, 1, ""), 0},
    // Words read as decimal integers: a plus sign and leading zeros are taken.
    {"plus_sign", "+5 -1\n+999 -1\n", sum_of(2, 2, "001004"), 0},
    {"leading_zeros", "007 -1\n0000000000000000000000000000000000000000012 -1\n", sum_of(2, 2, "019"), 0},
    {"minus_zero_is_zero", "1 -0 -1\n0 -1\n", sum_of(3, 2, "001000"), 0},
    {"end_with_zeros", "5 -0001\n5 -1\n", sum_of(2, 2, "010"), 0},
    // Entries stand anywhere white space parts them; each still gets its prompt.
    {"both_numbers_on_one_line", "1 999 -1 1 -1\n", sum_of(3, 2, "002000"), 0},
    {"tabs_and_blank_lines", "\t1\t\t999\n\n\n -1\n1\n\n-1\n", sum_of(3, 2, "002000"), 0},
    {"crlf_line_ends", "1 999 -1\r\n1 -1\r\n", sum_of(3, 2, "002000"), 0},
    {"last_line_unended", "5 -1\n7 -1", sum_of(2, 2, "012"), 0},
    // A refused word is dropped; the same number goes on asking.
    {"refused_then_taken", "1000 1 -1\n1 -1\n",
     first_label + refused + taken(2) + second_label + taken(2) + sum_label + "002", 0},
    {"refused_in_the_second", "1 -1\nx -2 2 -1\n",
     first_label + taken(2) + second_label + refused + refused + taken(2) + sum_label + "003", 0},
    {"refused_between_blocks", "1 1.5 2 -1\n0 -1\n",
     first_label + taken(1) + refused + taken(2) + second_label + taken(2) + sum_label + "001002", 0},
    {"refused_before_an_empty_number", "abc -1\n-1\n",
     first_label + refused + taken(1) + second_label + taken(1) + sum_label, 0},
    // A plus sign goes only in front of digits: "+-1" is no -1, and no number ends there.
    {"plus_before_minus_refused", "+-1 5 -1\n1 -1\n",
     first_label + refused + taken(2) + second_label + taken(2) + sum_label + "006", 0},
    // The input ends while a number is being entered: status 1 and no sum.
    {"no_input", "", first_label + taken(1), 1},
    {"only_white_space", " \n\t\n", first_label + taken(1), 1},
    {"ends_inside_the_first", "1 2", first_label + taken(3), 1},
    {"ends_before_the_second", "1 -1\n", first_label + taken(2) + second_label + taken(1), 1},
    {"ends_inside_the_second", "1 -1\n2 3\n", first_label + taken(2) + second_label + taken(3), 1},
    {"ends_after_a_refusal", "1 -1\n1000\n", first_label + taken(2) + second_label + refused + prompt, 1},
};

class numring_dialogue : public testing::TestWithParam<dialogue> {};

TEST_P(numring_dialogue, writes_exactly) { expect_dialogue("numring", GetParam()); }

// The status numring ends with on `typed`: 0 once two numbers are closed, that is, once
// two words have been -1 (written as -1, -01, ...), and 1 when the input ends before that.
int status_for(const std::string& typed)
{
    std::istringstream words(typed);
    int closed = 0;
    for (std::string word; closed < 2 && words >> word;) {
        if (word.size() >= 2 && word.front() == '-' && word.back() == '1' &&
            word.find_first_not_of('0', 1) == word.size() - 1)
            ++closed;
    }
    return closed == 2 ? 0 : 1;
}

// End of input may come at any byte: mid-word, before the line end, before the key.
TEST_P(numring_dialogue, every_cut_ends) { expect_every_cut_ends("numring", GetParam().typed, status_for); }

// The trace goes to standard error alone: what the row writes and how it ends stay as they are.
TEST_P(numring_dialogue, trace_changes_no_output)
{
    expect_trace_changes_nothing("numring", GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(table, numring_dialogue, testing::ValuesIn(dialogues), row_name);

// Every kind of word that is refused, each typed between the blocks 1 and 2 of the first
// number: it must be dropped, not taken as a block, and must not end the number.
struct refused_word {
    const char* name;
    std::string word;
};

void PrintTo(const refused_word& r, std::ostream* os) { *os << r.name; }

const std::vector<refused_word> refused_words = {
    {"above_999", "1000"},
    {"largest_16_bit", "32767"},
    {"above_16_bits", "32768"},
    {"below_minus_1", "-2"},
    {"smallest_16_bit", "-32768"},
    {"below_16_bits", "-32769"},
    {"far_too_long", "99999999999999999999"},
    {"far_too_negative", "-99999999999999999999"},
    {"letter", "x"},
    {"digits_then_letters", "12abc"},
    {"letters_then_digits", "abc12"},
    {"decimal_point", "1.5"},
    {"exponent", "1e2"},
    {"hexadecimal", "0x10"},
    {"thousands_separator", "1,000"},
    {"lone_minus", "-"},
    {"lone_plus", "+"},
    {"two_signs", "+-5"},
    {"two_minus_signs", "--5"},
    {"sign_behind", "5-"},
    {"nul_inside", "1\0"s + "2"},
    {"high_code", "\xe9"},
};

class numring_refusal : public testing::TestWithParam<refused_word> {};

TEST_P(numring_refusal, drops_the_word_and_asks_again)
{
    const std::string& word = GetParam().word;
    expect_run("numring", "1 " + word + " 2 -1\n3 -1\n",
               first_label + taken(1) + refused + taken(2) + second_label + taken(2) + sum_label + "001005",
               0);
}

TEST_P(numring_refusal, trace_changes_no_output)
{
    expect_trace_changes_nothing("numring", "1 " + GetParam().word + " 2 -1\n3 -1\n");
}

INSTANTIATE_TEST_SUITE_P(table, numring_refusal, testing::ValuesIn(refused_words),
                         [](const testing::TestParamInfo<refused_word>& row) { return row.param.name; });

// ---- The locale ------------------------------------------------------------------------

// Setting the locale, which the line editor needs, changes nothing numring computes. In
// Latin-1 the byte 0xA0 is a no-break space, and a C library may count it as white space;
// numring tells the blanks between entries itself, so in every locale "2\xa0" "3" stays
// one word, and is refused.
TEST(numring_locale, byte_a0_is_no_blank_in_any_locale)
{
    const latin1_locale latin1;
    ASSERT_TRUE(latin1.made()) << "localedef could not make " << latin1_locale::name
                               << " (Debian's package locales holds what it needs)";
    const std::string typed = "1 2\xa0"s + "3 -1\n3 -1\n";
    const std::string written =
        first_label + taken(1) + refused + taken(1) + second_label + taken(2) + sum_label + "004";
    for (const char* locale : {"C", "C.UTF-8", latin1_locale::name}) {
        SCOPED_TRACE(locale);
        setenv("LC_ALL", locale, 1);
        if (locale == latin1_locale::name)
            setenv("LOCPATH", latin1.folder().c_str(), 1);
        expect_run("numring", typed, written, 0);
        unsetenv("LOCPATH");
        unsetenv("LC_ALL");
    }
}

// ---- Long numbers ---------------------------------------------------------------------

// The sum of two numbers' decimal text as numring writes it, in whole blocks of three.
std::string decimal_sum(const std::string& a, const std::string& b)
{
    const std::string digits = column_sum(a, b);
    return std::string((3 - digits.size() % 3) % 3, '0') + digits;
}

// A random number of `count` blocks: what is typed for it, and its decimal text.
struct long_number {
    std::string typed;
    std::string digits;
};

long_number random_number(std::mt19937& generator, std::size_t count)
{
    std::uniform_int_distribution<int> block(0, 999);
    long_number n;
    for (std::size_t k = 0; k < count; ++k) {
        const std::string value = std::to_string(block(generator));
        n.typed += value + (k % 20 == 19 ? "\n" : " ");
        n.digits += std::string(3 - value.size(), '0') + value;
    }
    n.typed += "-1\n";
    return n;
}

TEST(numring_long_numbers, sum_matches_digit_by_digit_addition)
{
    std::mt19937 generator(20260105);
    struct lengths {
        std::size_t a, b;
    };
    // 40000 blocks: past 32767, where the header's 16-bit count wraps. 100000 blocks a
    // number: the nodes fill seven of the node pool's blocks, which double from 64 KiB; the
    // last two are mapped apart, in huge pages where there are.
    for (const lengths& n : {lengths{3000, 3000}, lengths{4999, 5000}, lengths{7001, 12}, lengths{1, 9000},
                             lengths{40000, 40000}, lengths{100000, 100000}}) {
        SCOPED_TRACE(std::to_string(n.a) + " and " + std::to_string(n.b) + " blocks");
        const long_number a = random_number(generator, n.a);
        const long_number b = random_number(generator, n.b);
        expect_run(
            "numring", a.typed + b.typed,
            sum_of(static_cast<int>(n.a) + 1, static_cast<int>(n.b) + 1, decimal_sum(a.digits, b.digits)), 0);
    }
}

TEST(numring_long_numbers, carry_runs_through_every_block)
{
    const std::string nines = repeated("999 ", 6000);
    const std::string zeros = repeated("000", 6000);
    expect_run("numring", nines + "-1\n1 -1\n", sum_of(6001, 2, "001" + zeros), 0);
    expect_run("numring", "1 -1\n" + nines + "-1\n", sum_of(2, 6001, "001" + zeros), 0);
}

// ---- At a terminal ---------------------------------------------------------------------

using namespace std::chrono_literals;

// Each prompt must be on the screen before the program waits for the entry, and a refusal
// must wait for a key before it asks again.
TEST(numring_terminal, prompts_before_each_entry_and_waits_for_a_key_after_a_refusal)
{
    terminal_session numring("numring");
    ASSERT_TRUE(numring.shows(prompt));
    ASSERT_TRUE(numring.type("5 1000\n"));
    ASSERT_TRUE(numring.shows(refusal));
    ASSERT_TRUE(numring.awaits_key());
    ASSERT_TRUE(numring.waits_for_key());
    EXPECT_EQ(numring.occurrences(prompt), 2) << "no prompt may come before the key";
    ASSERT_TRUE(numring.type("q"));
    ASSERT_TRUE(numring.shows(prompt, 3));
    ASSERT_TRUE(numring.type("-1\n"));
    ASSERT_TRUE(numring.shows(prompt, 4));
    EXPECT_NE(numring.screen.find("enter second number(-1) to End:"), std::string::npos);
    ASSERT_TRUE(numring.type("7\n"));
    ASSERT_TRUE(numring.shows(prompt, 5));
    ASSERT_TRUE(numring.type("-1\n"));
    ASSERT_TRUE(numring.shows(sum_label + "012"));
    ASSERT_TRUE(numring.awaits_key());
    ASSERT_TRUE(numring.waits_for_key());
    ASSERT_TRUE(numring.type("q"));
    const int status = numring.end_status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(numring.screen.find("5 1000\r\n"), std::string::npos) << "typed entries are echoed";
    EXPECT_EQ(numring.screen.find('q'), std::string::npos) << "the keys are not echoed";
}

// Ctrl-D on an empty line ends the input: at the start of a line, or once Ctrl-U has
// emptied it. The program must not wait for more.
TEST(numring_terminal, end_of_input_key_ends_the_dialogue)
{
    for (const std::string& typed : {std::string("5\n\x04"), std::string("5\n7\x15\x04")}) {
        terminal_session numring("numring");
        ASSERT_TRUE(numring.shows(prompt));
        ASSERT_TRUE(numring.type(typed));
        ASSERT_TRUE(numring.shows("numring: ")) << numring.screen;
        EXPECT_EQ(numring.occurrences(prompt), 2);
        const int status = numring.end_status();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
    }
}

// ---- The trace -----------------------------------------------------------------------

// What --trace writes to standard error, after its legend: each ring as blocks are
// appended, a refused block, each column going left, the sum ring.
const std::vector<traced_run> traces = {
    {"refused_block_and_carry", "1 999 -1\n1000 1 -1\n",
     "numring.cpp:«TRACE_PHASE(\"main(): the rings of the tw…»  main(): the rings of the two numbers and of "
     "their sum\n"
     "  numring.cpp:«header(&list1);»+1  list1: [head 0] <-> (head)  list2: [head 0] <-> (head)  "
     "header(&list1); header(&list2)\n"
     "numring.cpp:«TRACE_PHASE(\"enter(&list1): the blocks o…»  enter(&list1): the blocks of the first "
     "number, appended as typed\n"
     "  numring.cpp:«makelist(list, number);»  number=1  list1: [head 1] <-> [1] <-> (head)             "
     "makelist(list, number): just left of the header\n"
     "  numring.cpp:«makelist(list, number);»  number=999  list1: [head 2] <-> [1] <-> [999] <-> (head)  "
     "makelist(list, number): just left of the header\n"
     "  numring.cpp:«} else if (number == -1) {»  number=-1                                                "
     "-1 ends the number\n"
     "numring.cpp:«TRACE_PHASE(\"enter(&list2): the blocks o…»  enter(&list2): the blocks of the second "
     "number, appended as typed\n"
     "  numring.cpp:«std::cout << \"block is illegal.enter aga…»  word=\"1000\"                              "
     "                the block is illegal: nothing is appended\n"
     "  numring.cpp:«makelist(list, number);»  number=1  list2: [head 1] <-> [1] <-> (head)             "
     "makelist(list, number): just left of the header\n"
     "  numring.cpp:«} else if (number == -1) {»  number=-1                                                "
     "-1 ends the number\n"
     "numring.cpp:«TRACE_PHASE(\"main(): the ring of the sum…»  main(): the ring of the sum\n"
     "  numring.cpp:«header(&list3);»  list3: [head 0] <-> (head)                               "
     "header(&list3)\n"
     "numring.cpp:«TRACE_PHASE(\"add(list1, list2, list3): h…»  add(list1, list2, list3): h1 and h2 go left "
     "from the headers, least significant first\n"
     "  numring.cpp:«const std::int16_t temp = static_cast<st…»+1  temp=1000 carry=1  list1: [head 2] <-> "
     "[1] <-> [999]<-h1 <-> (head)  list2: [head 1] <-> [1]<-h2 <-> (head)  list3: [head 1] <-> [0] <-> "
     "(head)  temp = h1->num + h2->num + carry; carry = append_column(list3, temp)\n"
     "  numring.cpp:«const std::int16_t temp = static_cast<st…»#3+1  temp=2 carry=0  list1: [head 2] <-> "
     "[1]<-h1 <-> [999] <-> (head)  list2: [head 1]<-h2 <-> [1] <-> (head)  list3: [head 2] <-> [0] <-> [2] "
     "<-> (head)  temp = h1->num + carry; carry = append_column(list3, temp)\n"
     "numring.cpp:«TRACE_PHASE(\"print(list): h goes left fr…»  print(list): h goes left from the header, "
     "most significant block first\n"
     "  numring.cpp:«const std::int16_t v = h->num;»+5  v=2  list1: [head 2] <-> [1] <-> [999] <-> (head)  "
     "list2: [head 1] <-> [1] <-> (head)  list3: [head 2] <-> [0] <-> [2]<-h <-> (head)  v = h->num, written "
     "in at least three digits\n"
     "  numring.cpp:«const std::int16_t v = h->num;»+5  v=0  list3: [head 2] <-> [0]<-h <-> [2] <-> (head)   "
     "v = h->num, written in at least three digits\n"},
    {"no_blocks", "-1\n7 -1\n",
     "numring.cpp:«TRACE_PHASE(\"main(): the rings of the tw…»  main(): the rings of the two numbers and of "
     "their sum\n"
     "  numring.cpp:«header(&list1);»+1  list1: [head 0] <-> (head)  list2: [head 0] <-> (head)  "
     "header(&list1); header(&list2)\n"
     "numring.cpp:«TRACE_PHASE(\"enter(&list1): the blocks o…»  enter(&list1): the blocks of the first "
     "number, appended as typed\n"
     "  numring.cpp:«} else if (number == -1) {»  number=-1                                                "
     "-1 ends the number\n"
     "numring.cpp:«TRACE_PHASE(\"enter(&list2): the blocks o…»  enter(&list2): the blocks of the second "
     "number, appended as typed\n"
     "  numring.cpp:«makelist(list, number);»  number=7  list2: [head 1] <-> [7] <-> (head)             "
     "makelist(list, number): just left of the header\n"
     "  numring.cpp:«} else if (number == -1) {»  number=-1                                                "
     "-1 ends the number\n"
     "numring.cpp:«TRACE_PHASE(\"main(): the ring of the sum…»  main(): the ring of the sum\n"
     "  numring.cpp:«header(&list3);»  list3: [head 0] <-> (head)                               "
     "header(&list3)\n"
     "numring.cpp:«TRACE_PHASE(\"add(list1, list2, list3): h…»  add(list1, list2, list3): h1 and h2 go left "
     "from the headers, least significant first\n"
     "  numring.cpp:«const std::int16_t temp = static_cast<st…»#2+1  temp=7 carry=0  list1: [head 0]<-h1 <-> "
     "(head)  list2: [head 1] <-> [7]<-h2 <-> (head)  list3: [head 1] <-> [7] <-> (head)  temp = h2->num + "
     "carry; carry = append_column(list3, temp)\n"
     "numring.cpp:«TRACE_PHASE(\"print(list): h goes left fr…»  print(list): h goes left from the header, "
     "most significant block first\n"
     "  numring.cpp:«const std::int16_t v = h->num;»+5  v=7  list1: [head 0] <-> (head)  list2: [head 1] <-> "
     "[7] <-> (head)  list3: [head 1] <-> [7]<-h <-> (head)  v = h->num, written in at least three digits\n"},
};

class numring_trace : public testing::TestWithParam<traced_run> {};

TEST_P(numring_trace, writes_each_step) { expect_trace("numring", GetParam()); }

INSTANTIATE_TEST_SUITE_P(table, numring_trace, testing::ValuesIn(traces),
                         [](const testing::TestParamInfo<traced_run>& row) { return row.param.name; });

// The input ends inside a phase of more than 50 steps: the message stays the last line,
// and nothing the phase kept for its end comes after it.
TEST(numring_trace, the_message_comes_after_the_steps_kept)
{
    const outcome run = run_program("numring", repeated("1 ", 60), child_setup{{"--trace"}});
    EXPECT_EQ(run.status, 1);
    const std::string message = "numring: the input ended while a number was being entered\n";
    ASSERT_GE(run.err.size(), message.size());
    EXPECT_EQ(run.err.substr(run.err.size() - message.size()), message)
        << run.err.substr(run.err.size() - 300);
}

// A phase of more than 50 steps shows its first 40 and its last 10, and a ring of more
// than 20 blocks its first and last 5 and the number between, with a pointer among those
// by its place. The last steps are drawn when the phase ends, from what they noted: each
// shows the ring as it stood at its own step.
TEST(numring_trace, long_phases_and_rings_show_their_ends)
{
    std::string blocks;
    for (int k = 1; k <= 60; ++k)
        blocks += std::to_string(k) + " ";
    const outcome run = run_program("numring", blocks + "-1\n5 -1\n", child_setup{{"--trace"}});
    const std::string trace = lines_as_text(run.err);
    const std::string first_five = " <-> [1] <-> [2] <-> [3] <-> [4] <-> [5]";
    EXPECT_NE(trace.find(
                  "  numring.cpp:«makelist(list, number);»  number=40  list1: [head 40]" + first_five +
                  " <-> ... 30 blocks ... <-> [36] <-> [37] <-> [38] <-> [39] <-> [40] <-> (head)  makelist"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("  ... 11 steps left out ...\n"
                         "  numring.cpp:«makelist(list, number);»  number=52  list1: [head 52]" +
                         first_five +
                         " <-> ... 42 blocks ... <-> [48] <-> [49] <-> [50] <-> [51] <-> [52] <-> (head)"),
              std::string::npos);
    // h1 goes left through the middle of the ring of A.
    EXPECT_NE(trace.find("  numring.cpp:«const std::int16_t temp = static_cast<st…»#3+1  temp=51 carry=0  "
                         "list1: [head 60]" +
                         first_five + " <-> ... 50 blocks, h1 at node 51 of 60 ... <-> [56]"),
              std::string::npos);
    // print's walk to the left, the most significant block first.
    EXPECT_NE(trace.find("  numring.cpp:«const std::int16_t v = h->num;»+5  v=2  list3: [head 60] <-> [65] "
                         "<-> [59] <-> [58] <-> [57] <-> [56] <-> "
                         "... 50 blocks ... <-> [5] <-> [4] <-> [3] <-> [2]<-h <-> [1] <-> (head)"),
              std::string::npos);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 164);
}

// However many blocks are refused, the trace stays within its bound: a phase shows at
// most 50 steps, and no refusal draws what the phase keeps for its end.
TEST(numring_trace, refused_blocks_keep_the_trace_within_its_bound)
{
    const outcome run =
        run_program("numring", repeated("x ", 20000) + "1 -1\n2 -1\n", child_setup{{"--trace"}});
    EXPECT_EQ(run.status, 0);
    const std::string& trace = run.err;
    EXPECT_NE(trace.find("  ... 19952 steps left out ...\n"), std::string::npos) << trace.substr(0, 2000);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 1 + 2 + (1 + 40 + 1 + 10) + 3 + 2 + 2 + 2);
}

} // namespace
