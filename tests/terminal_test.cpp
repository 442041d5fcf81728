// The programs at a real terminal (a pseudo-terminal): the screen is cleared, the key at
// the end is awaited, not echoed, and taken whole, and the terminal's modes come back as
// they were, also when Ctrl-C ends the wait. What comes from the input cannot drive the
// terminal, and with input piped in nothing is cleared or awaited. The session itself
// must keep the status of a program it has found ended.

#include "terminal_session.h"

#include "harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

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
    session_setup step;
    step.arguments = {"--step"};
    terminal_session numchain("numchain", step);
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

// ---- Key waits ------------------------------------------------------------------------

// The hint that stands after the cursor while a key is awaited: written with the cursor
// saved and line wrap off, then the cursor restored, and afterwards erased to the line end.
const std::string hint = "\x1b"
                         "7\x1b[?7l (press a key)\x1b[?7h\x1b"
                         "8";
const std::string hint_erasure = "\x1b[K";

struct closing_wait {
    const char* name;
    const char* program;
    std::string typed;     // the lines typed before the wait
    std::string last_text; // what the screen shows last before the hint
    std::string after_key; // everything the screen gets after the key
};

void PrintTo(const closing_wait& row, std::ostream* os) { *os << row.name; }

const std::vector<closing_wait> closing_waits = {
    // The hint goes, and the last line is ended, so the shell's prompt stands on its own.
    {"result_line_is_ended", "numchain", "123456789\n1\n", "**123--", hint_erasure + "\r\n"},
    {"line_already_ended", "numchain", "\n5\n", "A+B= 5\r\n", hint_erasure},
    {"converter", "rpntoalg", "12+3*\n", "(1+2)*3", hint_erasure + "\r\n"},
};

class terminal_wait : public testing::TestWithParam<closing_wait> {};

TEST_P(terminal_wait, hint_shows_while_waiting_and_is_gone_after_the_key)
{
    const closing_wait& row = GetParam();
    terminal_session session(row.program);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.type(row.typed));
    ASSERT_TRUE(session.shows(row.last_text + hint)) << session.screen;
    std::this_thread::sleep_for(100ms);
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
    session.collect(200ms);
    const std::string after_text =
        session.screen.substr(session.screen.rfind(row.last_text) + row.last_text.size());
    EXPECT_EQ(after_text, row.shown ? hint : "");
    ASSERT_TRUE(session.type("x"));
    const int status = session.end_status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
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
    std::this_thread::sleep_for(200ms);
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
    for (const std::string& part : row.key) {
        ASSERT_TRUE(session.type(part));
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(session.shows("[program ended]")) << session.screen;
    ASSERT_TRUE(session.type("\n"));
    ASSERT_TRUE(session.shows("left:[")) << session.screen;
    ASSERT_TRUE(session.shows("]\r\n"));
    EXPECT_NE(session.screen.find("left:[]\r\n"), std::string::npos) << session.screen;
    const int status = session.end_status();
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
    std::this_thread::sleep_for(200ms);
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

// After Ctrl-D the user has said there is no more: the program ends without a key wait,
// and a report stands on a line of its own.
struct ended_input {
    const char* name;
    const char* program;
    std::string typed;
    std::string screen_end; // what the screen ends with
    int status;
};

void PrintTo(const ended_input& row, std::ostream* os) { *os << row.name; }

const std::vector<ended_input> ended_inputs = {
    {"ctrl_d_at_a_converter_prompt", "rpnsplit", "\x04", "\r\n  prefix is:  \r\n", 0},
    {"ctrl_d_behind_a_line", "algtorpn", "1+2\x04\x04", "postfix is: 1 2 +\r\n", 0},
    {"ctrl_d_behind_the_last_number", "numchain", "1\n2\x04\x04", "**1--\r\n", 0},
    {"ctrl_d_before_the_second_number", "numchain", "1\n\x04",
     "number(B): \r\nnumchain: the input ended before both numbers were read\r\n", 1},
};

class terminal_end_of_input : public testing::TestWithParam<ended_input> {};

TEST_P(terminal_end_of_input, ends_the_program_without_a_wait)
{
    const ended_input& row = GetParam();
    terminal_session session(row.program);
    ASSERT_TRUE(session.type(row.typed));
    const int status = session.end_status();
    ASSERT_TRUE(WIFEXITED(status)) << session.screen;
    EXPECT_EQ(WEXITSTATUS(status), row.status);
    EXPECT_EQ(session.screen.find(hint), std::string::npos) << "no key wait";
    ASSERT_GE(session.screen.size(), row.screen_end.size());
    EXPECT_EQ(session.screen.substr(session.screen.size() - row.screen_end.size()), row.screen_end)
        << session.screen;
}

INSTANTIATE_TEST_SUITE_P(table, terminal_end_of_input, testing::ValuesIn(ended_inputs),
                         row_name<ended_input>);

// With input piped in and output at the terminal, nothing is cleared and no key awaited;
// the terminal gets the dialogue, with every control character from the input shown as
// '?', so that an input file cannot drive the terminal, and the last line ended.
struct piped_run {
    const char* name;
    const char* program;
    std::string input;
    std::string screen; // all of it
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
};

class terminal_output : public testing::TestWithParam<piped_run> {};

TEST_P(terminal_output, from_piped_input_is_exact_and_safe)
{
    const piped_run& row = GetParam();
    session_setup piped;
    piped.piped_input = row.input;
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
    const termios before = numchain.modes();
    ASSERT_TRUE(numchain.type("1\n2\n"));
    ASSERT_TRUE(numchain.shows(hint));
    ASSERT_TRUE(numchain.type("\x03"));
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(numchain.running()) << "Ctrl-C must not end the wait";
    ASSERT_TRUE(numchain.type("x"));
    const int status = numchain.end_status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(same_modes(numchain.modes(), before));
}

// ---- Job control ----------------------------------------------------------------------
//
// Under an interactive shell, which stops and continues the program as a user's shell
// does, and puts its own modes back on the terminal while the program is stopped.

// Starts `command` from the session's shell and types 1 and 2, up to the key wait.
testing::AssertionResult started_up_to_the_key(terminal_session& shell, const std::string& command, int times)
{
    if (shell.type(command + "\n") && shell.shows("number(A): ", times) && shell.type("1\n") &&
        shell.shows("number(B): ", times) && shell.type("2\n") && shell.shows("**1--", times) &&
        shell.awaits_key())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the screen so far: " << testing::PrintToString(shell.screen);
}

// Waits until the shell has shown its prompt `times` times in all.
testing::AssertionResult prompts(terminal_session& shell, int times)
{
    if (shell.shows(shell_prompt, times))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the screen so far: " << testing::PrintToString(shell.screen);
}

// SIGTSTP at the moment the key wait ends, as the modes are being put back, must find
// them put back for good: a stop between the modes and the signal handlers would have the
// handler put the key modes on again when the program continues, and the program would
// end with the terminal raw. The signal is sent as soon as the terminal is seen in
// canonical mode again, many times over, to land in that moment. The program runs in a
// job of its own with a shell after it that waits for a line, so that the modes it left
// are seen before the interactive shell puts its own back.
TEST(terminal, ctrl_z_as_the_key_wait_ends_leaves_the_modes_restored)
{
    session_setup shell;
    shell.interactive_shell = true;
    terminal_session session("numchain", shell);
    ASSERT_TRUE(prompts(session, 1));
    const termios before = session.modes();
    const std::string job = "sh -c '\"$0\"; echo \"[program\" \"ended]\"; read -r line' " + session.command();
    const std::string ended = "[program ended]";
    int shown = 1;
    for (int round = 1; round <= 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(started_up_to_the_key(session, job, round));
        const pid_t job_group = session.foreground_group();
        ASSERT_TRUE(session.type("x"));
        while ((session.modes().c_lflag & ICANON) == 0) {
        }
        // As Ctrl-Z does: the job's shell stops too, even if the program ended first.
        kill(-job_group, SIGTSTP);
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
    ASSERT_TRUE(started_up_to_the_key(session, session.command(), 1));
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
