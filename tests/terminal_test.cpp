// The programs at a real terminal (a pseudo-terminal): the screen is cleared, the key at
// the end is awaited, not echoed, and taken whole, and the terminal's modes come back as
// they were, also when Ctrl-C ends the wait. Typed lines go through the line editor:
// edited, recalled, of any length, and read as the same lines piped in; Ctrl-C, Ctrl-D
// and Ctrl-Z with fg at a prompt. What comes from the input cannot drive the terminal,
// and with input piped in nothing is cleared or awaited. The session itself must keep
// the status of a program it has found ended.

#include "terminal_session.h"

#include "harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

template <class Row>
std::string row_name(const testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

TEST(terminal, clears_waits_for_an_unechoed_key_and_restores_the_modes)
{
    terminal_session numchain("numchain");
    ASSERT_TRUE(numchain.started());
    const termios before = numchain.modes_at_start();

    ASSERT_TRUE(numchain.shows("number(A): "));
    EXPECT_EQ(numchain.screen.rfind("\x1b[H\x1b[2J", 0), 0u) << "the first output clears the screen";
    ASSERT_TRUE(numchain.type("123456789\n"));
    ASSERT_TRUE(numchain.shows("number(B): "));
    ASSERT_TRUE(numchain.type("1\n"));
    ASSERT_TRUE(numchain.shows("**123--"));
    EXPECT_NE(numchain.screen.find("123456789\r\n"), std::string::npos) << "typed lines are echoed";

    ASSERT_TRUE(numchain.awaits_key());
    ASSERT_TRUE(numchain.waits_for_key()) << "the program must wait for the key";
    EXPECT_EQ(numchain.modes().c_lflag & ECHO, 0u);
    EXPECT_NE(numchain.modes().c_lflag & ISIG, 0u) << "Ctrl-C must still work while waiting";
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
        numchain.type("2\n") && numchain.shows("**1--") && numchain.awaits_key() && numchain.waits_for_key())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the screen so far: " << testing::PrintToString(numchain.screen);
}

TEST(terminal, ctrl_c_while_waiting_restores_the_modes_and_ends_by_the_signal)
{
    terminal_session numchain("numchain");
    ASSERT_TRUE(numchain.started());
    const termios before = numchain.modes_at_start();
    ASSERT_TRUE(adds_1_and_2_up_to_the_key(numchain));

    ASSERT_TRUE(numchain.type("\x03"));
    const int status = numchain.end_status();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_TRUE(same_modes(numchain.modes(), before));
}

// The hint of a step's wait, with the keys that act there.
const std::string step_hint = " (Enter: next step, b: back, c: run on, q: quit trace)";

// Types 999 and 1 into numchain --step and waits for the first step's wait.
testing::AssertionResult steps_up_to_the_first(terminal_session& numchain)
{
    if (numchain.started() && numchain.shows("number(A): ") && numchain.type("999\n") &&
        numchain.shows("number(B): ") && numchain.type("1\n") && numchain.shows("sum=999") &&
        numchain.shows(step_hint) && numchain.awaits_key())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the screen so far: " << testing::PrintToString(numchain.screen);
}

// With --step the program waits at each step shown, and only its keys act: Enter or Space
// the next step, b the one before again, as often as pressed, and Enter then forward to
// the step that waits; c the rest without waiting. Any other key, or a paste, does nothing.
TEST(terminal, step_waits_at_each_step_for_its_keys)
{
    session_setup step;
    step.arguments = {"--step"};
    terminal_session numchain("numchain", step);
    const termios before = numchain.modes_at_start();
    ASSERT_TRUE(steps_up_to_the_first(numchain));
    // A key counts once its wait has begun, which the hint shows: one typed before is
    // dropped with the rest of the type-ahead.
    int waits = numchain.occurrences(step_hint);
    auto at_the_next_wait = [&numchain, &waits](const std::string& keys, const std::string& shown) {
        return numchain.type(keys) && numchain.shows(shown) && numchain.shows(step_hint, ++waits);
    };
    auto nothing_comes = [&](const std::string& keys) {
        const std::size_t seen = numchain.screen.size();
        EXPECT_TRUE(at_the_next_wait(keys, step_hint));
        return numchain.screen.find("numchain.cpp", seen) == std::string::npos;
    };
    EXPECT_TRUE(nothing_comes("x")) << "another key does nothing";
    EXPECT_TRUE(nothing_comes("\n\n\n 12")) << "nor does a paste: " << numchain.screen;
    ASSERT_TRUE(at_the_next_wait(" ", "sum=1  start2"));
    const std::string append_line = place_of("numchain.cpp", "append(sum, s, l);");
    ASSERT_TRUE(at_the_next_wait("b", "  again  " + append_line + "  sum=999"));
    ASSERT_TRUE(at_the_next_wait("\n", "  again  " + append_line + "  sum=1  start2"));
    ASSERT_TRUE(at_the_next_wait("\n", "sum=1000 carry=1"));
    EXPECT_EQ(numchain.occurrences("print()"), 0) << "nothing more may come before the key";
    ASSERT_TRUE(numchain.type("c"));
    ASSERT_TRUE(numchain.shows("**999--"));
    EXPECT_EQ(numchain.occurrences("sum=\"1000\""), 1) << "the rest of the trace, without waits";
    ASSERT_TRUE(numchain.shows(" (press a key)"));
    ASSERT_TRUE(numchain.waits_for_key());
    ASSERT_TRUE(numchain.type("x"));
    const int status = numchain.end_status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(same_modes(numchain.modes(), before));
}

// A long phase keeps its last steps back until it ends. It ends with its function, so all
// of them are shown before the program's own key wait at the end, and none after it: 300
// digits make three phases of more than 50 steps, each shown as its first 40 and last 10.
TEST(terminal, step_shows_every_step_before_the_closing_key_wait)
{
    session_setup step;
    step.arguments = {"--step"};
    terminal_session numchain("numchain", step);
    ASSERT_TRUE(numchain.started() && numchain.shows("number(A): ") &&
                numchain.type(std::string(300, '9') + "\n") && numchain.shows("number(B): ") &&
                numchain.type("1\n") && numchain.shows(step_hint) && numchain.awaits_key())
        << numchain.screen;
    ASSERT_TRUE(numchain.type("c")); // on without waits
    ASSERT_TRUE(numchain.shows(" (press a key)")) << numchain.screen;
    ASSERT_TRUE(numchain.awaits_key());
    const std::size_t key_wait = numchain.screen.find(" (press a key)");
    const std::string before = numchain.screen.substr(0, key_wait);
    EXPECT_EQ(numchain.occurrences("  numchain.cpp:"), (40 + 10) + 1 + (40 + 10) + (40 + 10));
    EXPECT_NE(before.find("the result line"), std::string::npos) << "the last step, before the wait";
    ASSERT_TRUE(numchain.waits_for_key());
    ASSERT_TRUE(numchain.type("x"));
    EXPECT_EQ(WEXITSTATUS(numchain.end_status()), 0);
    EXPECT_EQ(numchain.screen.find("numchain.cpp:", key_wait), std::string::npos)
        << "a step after the wait: " << numchain.screen.substr(key_wait);
}

// q: the rest of the run without the trace.
TEST(terminal, step_q_runs_the_rest_without_the_trace)
{
    session_setup step;
    step.arguments = {"--step"};
    terminal_session numchain("numchain", step);
    ASSERT_TRUE(steps_up_to_the_first(numchain));
    ASSERT_TRUE(numchain.type("q"));
    ASSERT_TRUE(numchain.shows("**999--"));
    EXPECT_EQ(numchain.occurrences("sum=1  start2"), 0) << numchain.screen;
    EXPECT_EQ(numchain.occurrences("add(s, l)"), 0);
    ASSERT_TRUE(numchain.shows(" (press a key)"));
    ASSERT_TRUE(numchain.waits_for_key());
    ASSERT_TRUE(numchain.type("x"));
    EXPECT_EQ(WEXITSTATUS(numchain.end_status()), 0);
}

// When standard error is a terminal, a row of the trace wider than it is folded at a
// blank, the rest indented; piped, nothing is folded (the golden traces show that).
TEST(terminal, trace_rows_fold_at_the_width_at_a_word)
{
    session_setup sixty;
    sixty.columns = 60;
    sixty.arguments = {"--trace"};
    terminal_session numchain("numchain", sixty);
    ASSERT_TRUE(numchain.started());
    ASSERT_TRUE(numchain.type("999\n1\n"));
    ASSERT_TRUE(numchain.shows("**999--"));
    EXPECT_NE(numchain.screen.find("\r\n  " + place_of("numchain.cpp", "append(sum, s, l);") +
                                   "  sum=999  start1 -> [999]<-last1 -> null\r\n"
                                   "      append(sum, s, l)\r\n"),
              std::string::npos)
        << numchain.screen;
    ASSERT_TRUE(numchain.awaits_key());
    ASSERT_TRUE(numchain.waits_for_key());
    ASSERT_TRUE(numchain.type("x"));
    EXPECT_EQ(WEXITSTATUS(numchain.end_status()), 0);
    std::size_t row_start = numchain.screen.find("trace: ");
    for (std::size_t end; (end = numchain.screen.find("\r\n", row_start)) != std::string::npos;
         row_start = end + 2)
        EXPECT_LE(end - row_start, 60u + 1)
            << numchain.screen.substr(row_start, end - row_start); // · is 2 bytes
}

// A program that running() has found ended, and so reaped, still gives its status.
TEST(terminal, a_program_found_ended_still_gives_its_status)
{
    terminal_session numchain("numchain");
    ASSERT_TRUE(adds_1_and_2_up_to_the_key(numchain));
    ASSERT_TRUE(numchain.type("x"));
    const auto deadline = std::chrono::steady_clock::now() + default_patience;
    while (numchain.running() && std::chrono::steady_clock::now() < deadline) {
        numchain.collect(10ms);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(numchain.running());
    const int status = numchain.end_status();
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- Key waits ------------------------------------------------------------------------

// The hint that stands after the cursor while a key is awaited: written with the cursor
// saved and line wrap off, then the cursor restored, and afterwards erased to the line end
// from the column where the text left the cursor, gone back to first: a terminal that
// flows its lines anew at a change of width may have moved the cursor meanwhile.
const std::string hint = "\x1b"
                         "7\x1b[?7l (press a key)\x1b[?7h\x1b"
                         "8";
const std::string erase_to_line_end = "\x1b[K";

std::string hint_erasure_at(std::size_t column)
{
    return "\r" + (column > 0 ? "\x1b[" + std::to_string(column) + "C" : "") + erase_to_line_end;
}

struct closing_wait {
    const char* name;
    const char* program;
    std::string typed;                       // the lines typed before the wait
    std::string last_text;                   // what the screen shows last before the hint
    std::string after_key;                   // everything the screen gets after the key
    std::vector<unsigned short> widths = {}; // the terminal's widths in turn, during the wait
};

void PrintTo(const closing_wait& row, std::ostream* os) { *os << row.name; }

const std::vector<closing_wait> closing_waits = {
    // The hint goes, and the last line is ended, so the shell's prompt stands on its own.
    {"result_line_is_ended", "numchain", "123456789\n1\n", "**123--", hint_erasure_at(9) + "\r\n"},
    {"line_already_ended", "numchain", "\n5\n", "A+B= 5\r\n", hint_erasure_at(0)},
    // 13 columns of the label, 13 NULs that take none, 7 of the result.
    {"converter", "rpntoalg", "12+3*\n", "(1+2)*3", hint_erasure_at(20) + "\r\n"},
    // Erased by where it was written, whatever the width is now: tmux, one column wide and
    // back, left "12 (press a ke" behind the old erasure.
    {"after_one_column_and_back", "flatrpn", "12+\n", "12", hint_erasure_at(2) + "\r\n", {1, 100}},
};

class terminal_wait : public testing::TestWithParam<closing_wait> {};

TEST_P(terminal_wait, hint_shows_while_waiting_and_is_gone_after_the_key)
{
    const closing_wait& row = GetParam();
    terminal_session session(row.program);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.type(row.typed));
    ASSERT_TRUE(session.shows(row.last_text + hint)) << session.screen;
    ASSERT_TRUE(session.waits_for_key());
    for (const unsigned short width : row.widths)
        ASSERT_TRUE(session.resize(width));
    const std::size_t before_key = session.screen.size();
    ASSERT_TRUE(session.type("x"));
    const int status = session.end_status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(session.screen.substr(before_key), row.after_key);
}

INSTANTIATE_TEST_SUITE_P(table, terminal_wait, testing::ValuesIn(closing_waits), row_name<closing_wait>);

// The hint stands only where it fits whole in the columns left on the line: cut short at
// the margin it would read as something else. A line that fills the width leaves the
// cursor past the last column, with no column left at all.
struct hint_room {
    const char* name;
    const char* program;
    std::string typed;
    unsigned short columns;
    std::string last_text; // the end of the last line, before the hint
    bool shown;
};

void PrintTo(const hint_room& row, std::ostream* os) { *os << row.name; }

// "  **123--" takes 9 columns, 14 more the hint; "  sum of two number is : " takes 25
// columns, and each block 3 more.
const std::vector<hint_room> hint_rooms = {
    {"room_for_the_hint_exactly", "numchain", "123456789\n1\n", 23, "**123--", true},
    {"one_column_short", "numchain", "123456789\n1\n", 22, "**123--", false},
    {"line_fills_the_width", "numchain", "123456789\n1\n", 9, "**123--", false},
    {"near_the_margin_on_a_second_line", "numring", repeated("123 ", 43) + "789 -1\n0 -1\n", 80,
     repeated("123", 43) + "789", false},
    {"line_fills_the_width_twice", "numring", repeated("123 ", 44) + "789 -1\n0 -1\n", 80,
     repeated("123", 44) + "789", false},
};

class terminal_hint : public testing::TestWithParam<hint_room> {};

TEST_P(terminal_hint, stands_only_where_it_fits_whole)
{
    const hint_room& row = GetParam();
    session_setup width;
    width.columns = row.columns;
    terminal_session session(row.program, width);
    ASSERT_TRUE(session.type(row.typed));
    ASSERT_TRUE(session.shows(row.last_text)) << session.screen;
    ASSERT_TRUE(session.awaits_key());
    ASSERT_TRUE(session.waits_for_key());
    ASSERT_TRUE(session.type("x"));
    const int status = session.end_status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // All that the program wrote is on the screen now: after the text, the hint and its
    // erasure by the key, or neither, and the line end.
    const std::size_t text_end = session.screen.rfind(row.last_text) + row.last_text.size();
    const std::string after_text = session.screen.substr(text_end);
    const std::size_t line_start = session.screen.rfind("\r\n", text_end) + 2;
    EXPECT_EQ(after_text, (row.shown ? hint + hint_erasure_at(text_end - line_start) : "") + "\r\n")
        << quoted(after_text);
}

INSTANTIATE_TEST_SUITE_P(table, terminal_hint, testing::ValuesIn(hint_rooms), row_name<hint_room>);

// A dumb terminal takes no escape sequences: no clear, no hint, and still a key wait.
TEST(terminal, dumb_terminal_gets_no_escape_sequence)
{
    session_setup dumb;
    dumb.term = "dumb";
    terminal_session numchain("numchain", dumb);
    ASSERT_TRUE(numchain.type("123456789\n1\n"));
    ASSERT_TRUE(numchain.shows("**123--"));
    ASSERT_TRUE(numchain.awaits_key());
    ASSERT_TRUE(numchain.waits_for_key()) << "the program must wait for the key";
    EXPECT_TRUE(numchain.running()) << "the program must wait for the key";
    ASSERT_TRUE(numchain.type("x"));
    const int status = numchain.end_status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(numchain.screen.find('\x1b'), std::string::npos) << numchain.screen;
    EXPECT_EQ(numchain.screen.substr(numchain.screen.size() - 9), "**123--\r\n");
}

// What a key wait leaves unread reaches the shell after the program. Nothing may: not the
// rest of a key that sends several bytes, nor lines pasted before the wait began.
struct whole_key {
    const char* name;
    const char* program;
    std::string typed;            // all at once, before the wait
    std::vector<std::string> key; // its bytes as the terminal sends them, 10 ms apart
};

void PrintTo(const whole_key& row, std::ostream* os) { *os << row.name; }

const std::vector<whole_key> whole_keys = {
    {"arrow_key", "numchain", "1\n2\n", {"\x1b[A"}},
    {"function_key", "numchain", "1\n2\n", {"\x1b[15~"}},
    {"utf8_character", "numchain", "1\n2\n", {"\xc3\xa9"}},
    // A slow line can split a key's bytes.
    {"arrow_key_in_two_parts", "numchain", "1\n2\n", {"\x1b", "[A"}},
    {"pasted_lines_before_the_wait", "rpnsplit", "12+\n3*\nls\n", {"x"}},
};

class terminal_key : public testing::TestWithParam<whole_key> {};

TEST_P(terminal_key, leaves_nothing_for_the_shell)
{
    const whole_key& row = GetParam();
    session_setup shell;
    shell.shell_reads_after = true;
    terminal_session session(row.program, shell);
    ASSERT_TRUE(session.type(row.typed));
    ASSERT_TRUE(session.shows(hint)) << session.screen;
    // Each part once the program has read the one before and waits for the rest.
    for (std::size_t k = 0; k < row.key.size(); ++k) {
        ASSERT_TRUE(k == 0 ? session.waits_for_key() : session.waits_for_the_rest_of_a_key());
        ASSERT_TRUE(session.type(row.key[k]));
    }
    ASSERT_TRUE(session.shows("[program ended]")) << session.screen;
    ASSERT_TRUE(session.type("\n"));
    // The shell ends once it has written its line: then the screen holds all of it.
    const int status = session.end_status();
    EXPECT_NE(session.screen.find("left:[]\r\n"), std::string::npos) << session.screen;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(table, terminal_key, testing::ValuesIn(whole_keys), row_name<whole_key>);

// Keys typed before a wait began are not taken as the key: here "-1" typed ahead of the
// refusal's wait would have let '-' end the wait and entered the block 1.
TEST(terminal, type_ahead_is_not_taken_as_the_key)
{
    terminal_session numring("numring");
    ASSERT_TRUE(numring.type("5 1000\n-1\n"));
    ASSERT_TRUE(numring.shows("block is illegal.enter again." + hint)) << numring.screen;
    ASSERT_TRUE(numring.waits_for_key()) << "no key may have ended the wait";
    EXPECT_EQ(numring.occurrences("one block(3 digit):"), 2) << "no key may have ended the wait";
    ASSERT_TRUE(numring.type("q"));
    ASSERT_TRUE(numring.shows("one block(3 digit):", 3));
    ASSERT_TRUE(numring.type("-1\n"));
    ASSERT_TRUE(numring.shows("one block(3 digit):", 4));
    ASSERT_TRUE(numring.type("7\n"));
    ASSERT_TRUE(numring.shows("one block(3 digit):", 5));
    ASSERT_TRUE(numring.type("-1\n"));
    ASSERT_TRUE(numring.shows("sum of two number is : 012" + hint)) << numring.screen;
    ASSERT_TRUE(numring.type("q"));
    const int status = numring.end_status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// After Ctrl-D on an empty line the user has said there is no more: the program ends
// without a key wait, a report stands on a line of its own, and the terminal's modes are
// as they were. The keys are typed once the line editor has the terminal.
struct ended_input {
    const char* name;
    const char* program;
    std::string typed;
    std::string screen_end; // what the screen ends with
    int status;
    const char* output_file = nullptr; // standard output, when not the terminal
};

void PrintTo(const ended_input& row, std::ostream* os) { *os << row.name; }

const std::vector<ended_input> ended_inputs = {
    {"ctrl_d_at_a_converter_prompt", "rpnsplit", "\x04", "\r\n  prefix is:  \r\n", 0},
    {"ctrl_d_at_the_first_number", "numchain", "\x04",
     "number(A): \r\nnumchain: the input ended before both numbers were read\r\n", 1},
    {"ctrl_d_before_the_second_number", "numchain", "1\n\x04",
     "number(B): \r\nnumchain: the input ended before both numbers were read\r\n", 1},
    // A line that Ctrl-U has emptied is as empty as a new one.
    {"ctrl_d_on_a_line_emptied_by_ctrl_u", "numchain", "1\n23\x15\x04",
     "numchain: the input ended before both numbers were read\r\n", 1},
    // With output elsewhere the editor ends the prompt's line itself, for the shell's prompt
    // (its "\r\n" the terminal writes as "\r\r\n").
    {"ctrl_d_with_output_to_a_file", "rpntoalg", "\x04", "  please enter post fix:\r\r\n", 0, "/dev/null"},
};

class terminal_end_of_input : public testing::TestWithParam<ended_input> {};

TEST_P(terminal_end_of_input, ends_the_program_without_a_wait)
{
    const ended_input& row = GetParam();
    session_setup setup;
    setup.output_file = row.output_file;
    terminal_session session(row.program, setup);
    ASSERT_TRUE(session.edits_lines());
    ASSERT_TRUE(session.type(row.typed));
    const int status = session.end_status();
    ASSERT_TRUE(WIFEXITED(status)) << session.screen;
    EXPECT_EQ(WEXITSTATUS(status), row.status);
    EXPECT_EQ(session.screen.find(hint), std::string::npos) << "no key wait";
    ASSERT_GE(session.screen.size(), row.screen_end.size());
    EXPECT_EQ(session.screen.substr(session.screen.size() - row.screen_end.size()), row.screen_end)
        << session.screen;
    EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()));
}

INSTANTIATE_TEST_SUITE_P(table, terminal_end_of_input, testing::ValuesIn(ended_inputs),
                         row_name<ended_input>);

// With input piped in and output at the terminal, nothing is cleared and no key awaited;
// the terminal gets the dialogue, with every control character from the input shown as
// '?', so that an input file cannot drive the terminal, and the last line ended. A pipe
// never reaches the line editor: CR, backspace and delete arrive as bytes.
struct piped_run {
    const char* name;
    const char* program;
    std::string input;
    std::string screen;           // all of it
    const char* locale = nullptr; // LC_ALL, for the rows that depend on it
};

void PrintTo(const piped_run& row, std::ostream* os) { *os << row.name; }

const std::vector<piped_run> piped_runs = {
    {"adder", "numchain", "123456789\n1\n",
     "\r\n  please enter number(A): \r\n  please enter number(B): \r\n  A+B= 123456790\r\n  **123--\r\n"},
    {"converter", "algtopn", "a*b+c\n", "\r\n*a+bc" + std::string(15, '\0') + "\r\n"},
    {"escape_sequences_in_the_input", "algtopn", "\x1b]0;pwned\x07\x1b[2J\n",
     "\r\n?]0;pwned??[2J" + std::string(6, '\0') + "\r\n"},
    {"carriage_return_backspace_and_delete", "algtopn", "a\rb\x08\x7f\n",
     "\r\na?b??" + std::string(15, '\0') + "\r\n"},
    {"tab_stays", "algtopn", "a\tb\n", "\r\na\tb" + std::string(17, '\0') + "\r\n"},
    // The C1 controls: outside a UTF-8 locale the bytes 0x80 to 0x9f, each shown as '?';
    // in a UTF-8 locale the characters U+0080 to U+009F, of two bytes, each one '?',
    // also where the converter makes one by moving an operator between the two bytes.
    {"c1_bytes_in_the_c_locale", "algtopn",
     "\x9d"
     "0;TITLE\x9c\x9b"
     "2J\n",
     "\r\n?0;TITLE??2J" + std::string(8, '\0') + "\r\n", "C"},
    {"c1_characters_in_a_utf8_locale", "algtopn",
     "\xc2\x9d"
     "0;TITLE\xc2\x9c\xc2\x9b"
     "2J\n",
     "\r\n?0;TITLE??2J" + std::string(5, '\0') + "\r\n", "C.UTF-8"},
    {"c1_character_made_by_the_converter", "algtopn", "\xc2+\x9b\n",
     "\r\n+?" + std::string(17, '\0') + "\r\n", "C.UTF-8"},
    {"same_bytes_in_the_c_locale", "algtopn", "\xc2+\x9b\n", "\r\n+\xc2?" + std::string(17, '\0') + "\r\n",
     "C"},
    {"other_utf8_characters_stay", "algtopn",
     "a\xc3\xa9\xc2\xa0"
     "b\n",
     "\r\na\xc3\xa9\xc2\xa0"
     "b" +
         std::string(14, '\0') + "\r\n",
     "C.UTF-8"},
};

class terminal_output : public testing::TestWithParam<piped_run> {};

TEST_P(terminal_output, from_piped_input_is_exact_and_safe)
{
    const piped_run& row = GetParam();
    session_setup piped;
    piped.piped_input = row.input;
    piped.locale = row.locale;
    terminal_session session(row.program, piped);
    const int status = session.end_status();
    ASSERT_TRUE(WIFEXITED(status)) << "the program must end without a key";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(session.screen, row.screen);
}

INSTANTIATE_TEST_SUITE_P(table, terminal_output, testing::ValuesIn(piped_runs), row_name<piped_run>);

// An ignored SIGINT stays ignored during the key wait: Ctrl-C leaves the program waiting.
TEST(terminal, ignored_interrupt_stays_ignored_at_the_key_wait)
{
    session_setup ignoring;
    ignoring.ignore_interrupts = true;
    terminal_session numchain("numchain", ignoring);
    const termios before = numchain.modes_at_start();
    ASSERT_TRUE(numchain.type("1\n2\n"));
    ASSERT_TRUE(numchain.shows(hint));
    ASSERT_TRUE(numchain.type("\x03"));
    // The terminal deals with its keys in order: the Ctrl-C has been dealt with before
    // the key after it reaches the program, which still waits then, and takes it.
    ASSERT_TRUE(numchain.type("x"));
    const int status = numchain.end_status();
    ASSERT_TRUE(WIFEXITED(status)) << "Ctrl-C must not end the wait";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(same_modes(numchain.modes(), before));
}

// ---- Typed lines ----------------------------------------------------------------------

// What the line editor makes of the keys. The keys go in all at once, as a fast typist or
// a paste sends them, once the editor has the terminal: so each line after the first
// arrives before its prompt, and the terminal must keep it whole until it is read.
struct typed_lines {
    const char* name;
    const char* program;
    std::string keys;
    std::string result; // what the screen shows, and the key wait's hint after it
};

void PrintTo(const typed_lines& row, std::ostream* os) { *os << row.name; }

const std::string left = "\x1b[D";
const std::string up = "\x1b[A";
const std::string long_number = std::string(100000, '9');

const std::vector<typed_lines> typed_lines_rows = {
    // Far past the 4095 characters that a terminal keeps of a line in canonical mode.
    {"pasted_number_of_100000_digits", "numchain", long_number + "\n1\n",
     "A+B= 1" + std::string(100000, '0') + "\r\n  **9--"},
    {"pasted_1100_blocks_on_one_line", "numring", repeated("123 ", 1099) + "456 -1\n0 -1\n",
     "sum of two number is : " + repeated("123", 1099) + "456"},
    {"left_and_backspace", "numchain",
     "12345" + left + left +
         "\x7f"
         "9\n1\n",
     "A+B= 12946\r\n  **12--"},
    {"home_and_end", "numchain",
     "2\x1b[H"
     "1\x1b[F"
     "3\n0\n",
     "A+B= 123\r\n  **123--"},
    {"ctrl_u_cuts_back_to_the_start", "numchain",
     "98" + left +
         "\x15"
         "7\n0\n",
     "A+B= 78\r\n  **78--"},
    {"ctrl_w_cuts_the_word_before", "numring", "5 77\x17-1\n0 -1\n", "sum of two number is : 005"},
    {"ctrl_d_deletes_under_the_cursor", "numchain", "123" + left + left + "\x04\n0\n", "A+B= 13\r\n  **13--"},
    {"up_recalls_the_line_before", "numchain", "123\n" + up + "\n", "A+B= 246\r\n  **123--"},
    {"up_twice_goes_further_back", "numring", "5\n6\n" + up + up + "\n-1\n0 -1\n",
     "sum of two number is : 005006005"},
    // A byte that makes no character with the next (0xE9 before an ASCII character, in
    // UTF-8 and in the C locale; a letter in Latin-1) is one character of the line: one
    // Backspace deletes it, Ctrl-D after it is no end of input, Up recalls it.
    {"backspace_deletes_a_lone_byte_whole", "numchain",
     "1\xe9\x7f"
     "2\n1\n",
     "A+B= 13\r\n  **12--"},
    {"ctrl_d_after_a_lone_byte_is_no_end", "numchain",
     "\xe9\x04\x7f"
     "1\n1\n",
     "A+B= 2\r\n  **1--"},
    {"up_recalls_a_line_with_a_lone_byte", "numchain", "5\xe9\n" + up + "\n1\n1\n", "A+B= 2\r\n  **1--"},
    {"ctrl_r_finds_an_earlier_line", "numchain",
     "12345\n\x12"
     "23\n",
     "A+B= 24690\r\n  **12--"},
};

class terminal_typing : public testing::TestWithParam<typed_lines> {};

TEST_P(terminal_typing, gives_the_edited_line)
{
    const typed_lines& row = GetParam();
    terminal_session session(row.program);
    ASSERT_TRUE(session.edits_lines());
    ASSERT_TRUE(session.type(row.keys));
    ASSERT_TRUE(session.shows(row.result + hint)) << quoted(session.screen, 2000);
    ASSERT_TRUE(session.type("x"));
    const int status = session.end_status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()));
}

INSTANTIATE_TEST_SUITE_P(table, terminal_typing, testing::ValuesIn(typed_lines_rows), row_name<typed_lines>);

// A long paste costs the program little work: libedit draws each character once, as it
// comes, and never the line again from its start. Counted as the bytes that reach the
// screen, and as the program's own processor time, which a busy machine does not
// stretch as it stretches the time on the clock; about a quarter of a second, in either
// build, and far more if each character cost work in proportion to the line.
TEST(terminal, a_pasted_line_of_100000_characters_is_drawn_once_and_cheaply)
{
    terminal_session numchain("numchain");
    ASSERT_TRUE(numchain.edits_lines());
    ASSERT_TRUE(numchain.type(long_number + "\n"));
    ASSERT_TRUE(numchain.shows("number(B): "));
    const long used = numchain.processor_time_used();
    RecordProperty("processor_ms", static_cast<int>(used));
    RecordProperty("screen_bytes", static_cast<int>(numchain.screen.size()));
    EXPECT_LT(numchain.screen.size(), long_number.size() + long_number.size() / 10)
        << "bytes on the screen for the paste, its prompts and its line end";
    EXPECT_LT(used, 5000) << "milliseconds of the program's own time for the paste";
}

// With standard output a file, a pipe or a pager, what is typed at the terminal goes
// through the editor all the same: a paste of 100,000 characters after the prompt is
// taken whole, the editor draws the prompt and the echo on the terminal, and standard
// output holds exactly what the same input piped in gives. Behind a pager both programs
// set the terminal's modes, and each puts back the modes it found.
enum class output_to { file, pipe, pager };

// Whether a program of that name is in a folder of the PATH.
bool on_the_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
    return false;
}

struct output_elsewhere {
    const char* name;
    output_to where;
};

void PrintTo(const output_elsewhere& row, std::ostream* os) { *os << row.name; }

const std::vector<output_elsewhere> outputs_elsewhere = {
    {"a_file", output_to::file},
    {"a_pipe", output_to::pipe},
    {"a_pager", output_to::pager},
};

class terminal_output_elsewhere : public testing::TestWithParam<output_elsewhere> {};

TEST_P(terminal_output_elsewhere, takes_a_pasted_line_whole)
{
    const output_elsewhere& row = GetParam();
    if (row.where == output_to::pager && !on_the_path("less"))
        GTEST_SKIP() << "no less on the PATH: tools/setup test installs it";
    const std::string sevens(100000, '7');
    const std::string threes(100000, '3');
    const outcome piped = run_program("numchain", sevens + "\n" + threes + "\n");
    ASSERT_EQ(piped.status, 0);

    const char* temporary = std::getenv("TMPDIR");
    std::string file = std::string(temporary != nullptr ? temporary : "/tmp") + "/terminal_output_XXXXXX";
    const int made = mkstemp(file.data());
    ASSERT_GE(made, 0);
    close(made);
    session_setup setup;
    switch (row.where) {
    case output_to::file:
        setup.output_file = file.c_str();
        break;
    case output_to::pipe:
        setup.output_reader = {"/bin/sh", "-c", "exec cat > \"$0\"", file};
        break;
    case output_to::pager:
        setup.output_reader = {"less", "-O" + file};
        setup.reader_takes_the_terminal = true;
        break;
    }
    terminal_session numchain("numchain", setup);
    ASSERT_TRUE(numchain.edits_lines());
    ASSERT_TRUE(numchain.type(sevens + "\n"));
    ASSERT_TRUE(numchain.shows("number(B): ")) << quoted(numchain.screen, 2000);
    ASSERT_TRUE(numchain.type(threes + "\n"));
    if (row.where == output_to::pager) {
        // The sum on the pager's screen: the program has read all it reads. To the end of
        // what the pager has, then out.
        ASSERT_TRUE(numchain.shows("A+B= ")) << quoted(numchain.screen, 2000);
        ASSERT_TRUE(numchain.type("G"));
        ASSERT_TRUE(numchain.shows("(END)")) << quoted(numchain.screen, 2000);
        ASSERT_TRUE(numchain.type("q"));
    }
    const int status = numchain.end_status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream written(file, std::ios::binary);
    const std::string output{std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()};
    unlink(file.c_str());
    EXPECT_EQ(output, piped.out) << quoted(output, 400);
    EXPECT_EQ(numchain.occurrences("please enter number(A): "), row.where == output_to::pager ? 2 : 1)
        << "the editor draws the prompt, and only a pager shows what standard output holds";
    EXPECT_TRUE(same_modes(numchain.modes(), numchain.modes_at_start()));
}

INSTANTIATE_TEST_SUITE_P(table, terminal_output_elsewhere, testing::ValuesIn(outputs_elsewhere),
                         row_name<output_elsewhere>);

// A typed line is read as the same line piped in: a converter's buffer cuts it at the
// same place, a character of several bytes in the locale's encoding arrives whole, and a
// byte that makes no character in the locale arrives alone, as it stands, taking nothing
// after it with it: not the next character, nor the Enter that ends the line.
struct typed_and_piped {
    const char* name;
    const char* program;
    std::string line;
    const char* locale;
};

void PrintTo(const typed_and_piped& row, std::ostream* os) { *os << row.name; }

const std::vector<typed_and_piped> typed_and_piped_rows = {
    {"postfix_longer_than_the_buffer", "rpntoalg", "12+3*45-6+78/9*1+2-345", "C"},
    {"infix_longer_than_the_buffer", "algtorpn", repeated("(1+2)*3-", 8) + "4", "C"},
    {"utf8_characters", "algtopn",
     "a\xc3\xa9"
     "b*c\xe2\x82\xac",
     "C.UTF-8"},
    // 0xE9 starts a character of three bytes in UTF-8, 0xF0 one of four, and the next
    // byte ends it: the converter keeps the byte as it keeps it piped, numchain refuses
    // the number.
    {"utf8_start_before_an_operator", "algtopn", "1+2\xe9*3", "C.UTF-8"},
    {"utf8_start_of_four_before_an_operator", "algtopn", "1+2\xf0*3", "C.UTF-8"},
    {"utf8_start_with_one_of_its_two_more", "algtopn", "a\xe2\x82+b", "C.UTF-8"},
    {"utf8_start_before_the_line_end", "algtopn", "a*b\xe9", "C.UTF-8"},
    {"byte_not_utf8_in_a_number", "numchain",
     "1\xe9"
     "2\n8\n3",
     "C.UTF-8"},
    {"byte_above_127_in_the_c_locale", "numchain",
     "1\xe9"
     "2\n8\n3",
     "C"},
    {"byte_above_127_in_a_converter_in_the_c_locale", "algtopn", "a\xe9*b", "C"},
    // In Latin-1 every byte is a character: 0xE9 is a letter.
    {"latin1_letter", "algtopn", "a\xe9*b", latin1_locale::name},
    {"latin1_letter_in_a_number", "numchain",
     "1\xe9"
     "2\n8\n3",
     latin1_locale::name},
};

class terminal_typed_line : public testing::TestWithParam<typed_and_piped> {};

TEST_P(terminal_typed_line, does_what_the_piped_line_does)
{
    const typed_and_piped& row = GetParam();
    // LOCPATH names the Latin-1 locale, made for its rows, to both runs.
    std::optional<latin1_locale> latin1;
    if (std::strcmp(row.locale, latin1_locale::name) == 0) {
        latin1.emplace();
        ASSERT_TRUE(latin1->made()) << "localedef could not make " << latin1_locale::name;
        setenv("LOCPATH", latin1->folder().c_str(), 1);
    }
    setenv("LC_ALL", row.locale, 1);
    const outcome piped = run_program(row.program, row.line + "\n");
    unsetenv("LC_ALL");
    ASSERT_EQ(piped.status, 0) << quoted(piped.err);
    const std::string result_line = piped.out.substr(piped.out.rfind('\n') + 1);

    session_setup at_terminal;
    at_terminal.locale = row.locale;
    terminal_session session(row.program, at_terminal);
    ASSERT_TRUE(session.edits_lines());
    ASSERT_TRUE(session.type(row.line + "\n"));
    ASSERT_TRUE(session.shows("\r\n" + result_line + hint)) << quoted(session.screen, 2000);
    ASSERT_TRUE(session.type("x"));
    EXPECT_EQ(WEXITSTATUS(session.end_status()), 0);
    unsetenv("LOCPATH");
}

INSTANTIATE_TEST_SUITE_P(table, terminal_typed_line, testing::ValuesIn(typed_and_piped_rows),
                         row_name<typed_and_piped>);

// Ctrl-C while a line is being typed ends the program by the signal, as before, and
// leaves the terminal's modes as the program found them.
TEST(terminal, ctrl_c_at_a_prompt_restores_the_modes_and_ends_by_the_signal)
{
    terminal_session numchain("numchain");
    ASSERT_TRUE(numchain.edits_lines());
    ASSERT_TRUE(numchain.type("123"));
    ASSERT_TRUE(numchain.shows("number(A): 123"));
    ASSERT_TRUE(numchain.type("\x03"));
    const int status = numchain.end_status();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_TRUE(same_modes(numchain.modes(), numchain.modes_at_start()));
}

// Ctrl-C where the cursor stands after text on its line: the program ends that line before
// the signal ends it, so that what the shell or make writes next starts a line of its own;
// on a line with nothing on it, no line is added. Each row: what is typed, what then stands
// on the screen last, and whether a line end must follow it (with nothing else to see
// between: an escape sequence or a backspace moves the cursor, and shows nothing).
struct interrupted_line {
    std::string name;
    std::string program;
    std::string typed;
    std::string last_shown;
    bool ended_by_the_program;
};

const std::vector<interrupted_line> interrupted_lines = {
    {"numchain_in_the_middle_of_a_typed_number", "numchain", "1234\x1b[D\x1b[D", "number(A): 1234\b\b", true},
    {"numring_in_a_typed_block", "numring", "12", "one block(3 digit):12", true},
    {"numchain_at_the_key_wait_after_the_sum", "numchain", "1\n2\n", "**1--" + hint, true},
    {"algtopn_on_its_empty_line_without_a_prompt", "algtopn", "", "\x1b[2J", false},
};

class terminal_ctrl_c : public testing::TestWithParam<interrupted_line> {};

// What `text` shows, and where it leaves the cursor: without its escape sequences and
// backspaces, and with each run of carriage returns as one (the program writes "\r\n",
// which the terminal may write as "\r\r\n").
std::string visible(const std::string& text)
{
    std::string shown;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\x1b' && k + 1 < text.size() && text[k + 1] == '[') {
            k += 2;
            while (k < text.size() && !(text[k] >= '@' && text[k] <= '~'))
                ++k;
        } else if (text[k] != '\b' && !(text[k] == '\r' && !shown.empty() && shown.back() == '\r')) {
            shown += text[k];
        }
    }
    return shown;
}

TEST_P(terminal_ctrl_c, leaves_the_cursor_at_the_start_of_a_fresh_line)
{
    const interrupted_line& row = GetParam();
    terminal_session session(row.program);
    ASSERT_TRUE(session.edits_lines());
    ASSERT_TRUE(session.type(row.typed));
    ASSERT_TRUE(session.shows(row.last_shown)) << quoted(session.screen, 2000);
    ASSERT_TRUE(session.awaits_key());
    ASSERT_TRUE(session.type("\x03"));
    const int status = session.end_status();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    const std::string after =
        session.screen.substr(session.screen.rfind(row.last_shown) + row.last_shown.size());
    EXPECT_EQ(visible(after), row.ended_by_the_program ? "\r\n" : "") << quoted(session.screen, 2000);
}

INSTANTIATE_TEST_SUITE_P(table, terminal_ctrl_c, testing::ValuesIn(interrupted_lines),
                         row_name<interrupted_line>);

// Ctrl-Z stops the program and gives the shell its terminal; after fg the prompt and the
// line typed so far come back and the editing goes on. A shell adopts the modes that a
// program leaves when it ends, so those are checked at the end.
TEST(terminal, ctrl_z_and_fg_bring_back_the_prompt_and_the_line)
{
    session_setup shell;
    shell.interactive_shell = true;
    terminal_session bash("numchain", shell);
    ASSERT_TRUE(bash.shows("$ "));
    const termios shell_modes = bash.modes();
    ASSERT_TRUE(bash.type(program_command("numchain") + "\n"));
    ASSERT_TRUE(bash.shows("number(A): "));
    ASSERT_TRUE(bash.edits_lines());
    ASSERT_TRUE(bash.type("12"));
    ASSERT_TRUE(bash.shows("number(A): 12"));
    ASSERT_TRUE(bash.type("\x1a"));
    ASSERT_TRUE(bash.shows("Stopped")) << quoted(bash.screen);
    ASSERT_TRUE(bash.shows("$ ", 2));
    const std::size_t before_fg = bash.screen.size();
    ASSERT_TRUE(bash.type("fg\n"));
    ASSERT_TRUE(bash.shows("please enter number(A): 12", 2)) << quoted(bash.screen);
    EXPECT_NE(bash.screen.find("please enter number(A): 12", before_fg), std::string::npos);
    ASSERT_TRUE(bash.type(left + "3\n1\n"));
    ASSERT_TRUE(bash.shows("A+B= 133\r\n  **132--" + hint)) << quoted(bash.screen);
    ASSERT_TRUE(bash.type("x"));
    ASSERT_TRUE(bash.shows("$ ", 3));
    EXPECT_TRUE(same_modes(bash.modes(), shell_modes));
    ASSERT_TRUE(bash.type("exit\n"));
    EXPECT_TRUE(WIFEXITED(bash.end_status()));
}

// A Ctrl-Z at a key wait between two lines: after fg the wait goes on, and the prompt of
// the next line is drawn once, not once more for the continue that came before it.
TEST(terminal, ctrl_z_at_a_key_wait_leaves_the_next_prompt_drawn_once)
{
    session_setup shell;
    shell.interactive_shell = true;
    terminal_session bash("numring", shell);
    ASSERT_TRUE(bash.shows("$ "));
    ASSERT_TRUE(bash.type(program_command("numring") + "\n"));
    ASSERT_TRUE(bash.shows("one block(3 digit):"));
    ASSERT_TRUE(bash.edits_lines());
    ASSERT_TRUE(bash.type("1000\n"));
    ASSERT_TRUE(bash.shows("block is illegal.enter again." + hint));
    ASSERT_TRUE(bash.type("\x1a"));
    ASSERT_TRUE(bash.shows("$ ", 2)) << quoted(bash.screen);
    ASSERT_TRUE(bash.type("fg\n"));
    ASSERT_TRUE(bash.shows(hint, 2)) << quoted(bash.screen);
    const std::size_t before_key = bash.screen.size();
    ASSERT_TRUE(bash.type("q"));
    ASSERT_TRUE(bash.shows("one block(3 digit):", 2));
    ASSERT_TRUE(bash.type("5\n"));
    ASSERT_TRUE(bash.shows("one block(3 digit):", 3));
    const std::string after_key = bash.screen.substr(before_key);
    EXPECT_EQ(after_key.find("one block(3 digit):"), after_key.rfind("one block(3 digit):5"))
        << quoted(after_key);
    ASSERT_TRUE(bash.type("\x03"));
    ASSERT_TRUE(bash.shows("$ ", 3)) << quoted(bash.screen, 4000);
    ASSERT_TRUE(bash.type("exit\n"));
    EXPECT_TRUE(WIFEXITED(bash.end_status()));
}

// ---- Stops at a key wait ----------------------------------------------------------------------
//
// Under an interactive shell, which stops and continues the program as a user's shell
// does, and puts its own modes back on the terminal while the program is stopped.

// Starts `command` from the session's shell and types 1 and 2, up to the key wait: the
// hint shows that it has begun, so that a key typed from then on is taken.
testing::AssertionResult started_up_to_the_key(terminal_session& shell, const std::string& command, int times)
{
    if (shell.type(command + "\n") && shell.shows("number(A): ", times) && shell.type("1\n") &&
        shell.shows("number(B): ", times) && shell.type("2\n") && shell.shows("**1--" + hint, times))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the screen so far: " << testing::PrintToString(shell.screen);
}

// Waits until the shell has shown its prompt `times` times in all.
testing::AssertionResult prompts(terminal_session& shell, int times)
{
    if (shell.shows("$ ", times))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the screen so far: " << testing::PrintToString(shell.screen);
}

// Waits until the process `pid` is stopped, or has ended; false after the patience.
bool stopped_or_ended(pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + default_patience;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return true; // reaped
        const char state = line.at(line.rfind(')') + 2);
        if (state == 'T' || state == 'Z')
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// SIGTSTP at the moment the key wait ends, as the modes are being put back, must find
// them put back for good: a stop between the modes and the signal handlers would have the
// handler put the key modes on again when the program continues, and the program would
// end with the terminal raw. The signal is sent as soon as the hint is seen erased, many
// times over, to land in that moment. The program runs in a job of its own with a shell
// after it that waits for a line, so that the modes it left are seen before the
// interactive shell puts its own back.
TEST(terminal, ctrl_z_as_the_key_wait_ends_leaves_the_modes_restored)
{
    session_setup shell;
    shell.interactive_shell = true;
    terminal_session session("numchain", shell);
    ASSERT_TRUE(prompts(session, 1));
    const termios before = session.modes();
    const std::string job =
        "sh -c '\"$0\"; echo \"[program\" \"ended]\"; read -r line' " + program_command("numchain");
    const std::string ended = "[program ended]";
    int shown = 1;
    for (int round = 1; round <= 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(started_up_to_the_key(session, job, round));
        const pid_t job_group = session.foreground_group(); // led by the job's shell
        const pid_t program = child_of(job_group);
        const int erasures = session.occurrences(erase_to_line_end);
        ASSERT_TRUE(session.type("x"));
        // The hint is erased just before the modes and the handlers go back.
        const auto deadline = std::chrono::steady_clock::now() + default_patience;
        while (session.occurrences(erase_to_line_end) == erasures &&
               std::chrono::steady_clock::now() < deadline)
            session.collect(0ms);
        // As Ctrl-Z stops the job, the program first: the interactive shell knows only the
        // job's shell, and a fg while the program is still in its handler would continue
        // nothing, and leave the program stopped.
        kill(program, SIGTSTP);
        ASSERT_TRUE(stopped_or_ended(program));
        kill(job_group, SIGTSTP);
        ASSERT_TRUE(prompts(session, ++shown));
        ASSERT_TRUE(session.type("fg\n"));
        ASSERT_TRUE(session.shows(ended, round)) << session.screen;
        EXPECT_TRUE(same_modes(session.modes(), before)) << "the program left the terminal raw";
        ASSERT_TRUE(session.type("\n"));
        ASSERT_TRUE(prompts(session, ++shown));
    }
}

// SIGSTOP from outside at a key wait, then SIGCONT, as `kill -STOP` and `fg` give them:
// while the program is stopped the shell has the terminal in its own modes, so the
// program must take the key modes again when it continues, and show its hint again. The
// key then ends the wait unechoed, without Enter, and nothing reaches the shell.
TEST(terminal, stopped_from_outside_at_a_key_wait_waits_again_when_continued)
{
    session_setup shell;
    shell.interactive_shell = true;
    terminal_session session("numchain", shell);
    ASSERT_TRUE(prompts(session, 1));
    const termios before = session.modes();
    ASSERT_TRUE(started_up_to_the_key(session, program_command("numchain"), 1));
    ASSERT_TRUE(session.shows(hint));
    ASSERT_TRUE(session.signal_foreground(SIGSTOP));
    ASSERT_TRUE(prompts(session, 2));
    ASSERT_TRUE(session.type("fg\n"));
    ASSERT_TRUE(session.shows(hint, 2)) << session.screen;
    ASSERT_TRUE(session.awaits_key());
    const std::size_t before_key = session.screen.size();
    ASSERT_TRUE(session.type("x"));
    ASSERT_TRUE(prompts(session, 3));
    EXPECT_EQ(session.screen.find('x', before_key), std::string::npos) << "the key is not echoed";
    EXPECT_TRUE(same_modes(session.modes(), before));
    ASSERT_TRUE(session.type("echo left:[$?]\n"));
    EXPECT_TRUE(session.shows("left:[0]")) << session.screen;
}

} // namespace
