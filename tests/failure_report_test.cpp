// The report a failing row gives: what was typed, then the expected and the actual output,
// every byte visible, and for long texts only the neighbourhood of the first difference.

#include "harness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Everything expect_outcome reports about the run; empty when it finds nothing wrong.
std::string report_for(const std::string& typed, const outcome& run, const std::string& written, int status)
{
    // With INTERCEPT_ONLY_CURRENT_THREAD, failures raised on this thread land here instead of
    // failing the test that calls report_for.
    testing::TestPartResultArray failures;
    {
        // The inner block matters: the reporter's destructor puts the previous one back, so checks
        // made after it count as real failures again.
        const testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        expect_outcome("numchain", typed, run, written, status);
    }
    std::string report;
    // expect_outcome gathers all its problems into a single failure, so this joins one message or
    // none.
    for (int k = 0; k < failures.size(); ++k)
        report += failures.GetTestPartResult(k).message();
    return report;
}

struct report_case {
    const char* name;
    std::string typed;
    // Made by hand as standard output, standard error, status and, if given, whether it timed out;
    // no program is started.
    outcome run;
    std::string written;
    int status;
    std::vector<std::string> shows; // each piece found in the report, in this order
};

// However long the texts, the report stays short enough to read.
constexpr std::size_t report_at_most = 600;

void PrintTo(const report_case& row, std::ostream* os) { *os << row.name; }

const std::string nines = std::string(6000, '9') + "\n";
// As long as nines, 6001 bytes, and different only at byte 4000, so the position in the report
// can't come from a difference in length.
const std::string nines_but_one = std::string(4000, '9') + "8" + std::string(1999, '9') + "\n";

// The expected pieces follow the harness's own bounds. With 40 bytes of context, a first
// difference at byte 4000 gives an excerpt of bytes 3960 to 4039: 40 nines, the byte that differs,
// then 39 more. Changing shown_whole, context or the default limit of quoted may mean changing
// these rows.
const std::vector<report_case> report_cases = {
    {"short_texts_whole_under_their_names",
     "12a\n5\n",
     {"\n  A+B= 6", "", 0},
     "\n  A+B= 5",
     0,
     {"numchain, typed \"12a\\n5\\n\":", "expected: \"\\n  A+B= 5\"", "actual:   \"\\n  A+B= 6\"",
      "at byte 8"}},
    {"long_texts_only_around_the_first_difference",
     "x\n",
     {nines_but_one, "", 0},
     nines,
     0,
     {"expected 6001 bytes, actual 6001 bytes; they differ first at byte 4000",
      "expected: ...\"" + std::string(40, '9') + "99" + std::string(38, '9') + "\"...",
      "actual:   ...\"" + std::string(40, '9') + "89" + std::string(38, '9') + "\"..."}},
    {"output_cut_short",
     "x\n",
     {"\n  please", "", 0},
     "\n  please enter number(A): ",
     0,
     {"expected: \"\\n  please enter number(A): \"", "actual:   \"\\n  please\"", "at byte 9"}},
    {"long_input_shown_by_its_ends",
     nines + nines,
     {"", "", 0},
     "\n",
     0,
     {"typed \"99999", "\"...\"", "9999\\n\" (12002 bytes)"}},
    {"nul_before_digit_kept_apart",
     "1\0"s + "2\n",
     {"", "", 0},
     "\n",
     0,
     {"typed \"1\\0\" \"2\\n\"", "actual:   \"\""}},
    {"high_byte_before_hex_digit_kept_apart",
     "\xe9"s + "a\n",
     {"", "", 0},
     "\n",
     0,
     {"typed \"\\xe9\" \"a\\n\""}},
    {"status_and_standard_error",
     "5\n",
     {"ok", "numchain: the input ended\n", 1},
     "ok",
     0,
     {"ended with status 1; expected 0", "should have stayed empty:\n    numchain: the input ended\n"}},
    {"status_left_unexplained",
     "",
     {"ok", "", 1},
     "ok",
     1,
     {"one line on standard error starting \"numchain: \", but wrote:\n    (nothing)"}},
    {"killed_at_the_time_limit",
     "",
     {"", "", 137, true},
     "",
     0,
     {"was still running at the time limit", "ended with status 137; expected 0"}},
};

class failure_report : public testing::TestWithParam<report_case> {};

TEST_P(failure_report, shows_what_went_wrong_briefly)
{
    const report_case& row = GetParam();
    const std::string report = report_for(row.typed, row.run, row.written, row.status);
    // Where the next search starts: just past the last piece found, so pieces that appear in the
    // wrong order fail as missing ones do.
    std::size_t after = 0;
    for (const std::string& piece : row.shows) {
        const std::size_t found = report.find(piece, after);
        // Has to stop the test here, since the next start is worked out from found and npos would
        // wrap round.
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << piece << "\nin the report:\n"
                                            << report;
        after = found + piece.size();
    }
    EXPECT_LE(report.size(), report_at_most) << report;
}

// GoogleTest builds test names from these, so each row's name must be unique and hold only
// letters, digits and underscores.
std::string case_name(const testing::TestParamInfo<report_case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(table, failure_report, testing::ValuesIn(report_cases), case_name);

TEST(failure_report, says_nothing_of_a_run_that_went_right)
{
    EXPECT_EQ(report_for("1\n2\n", {"out", "", 0}, "out", 0), "");
    // A nonzero status passes too, provided it is the expected one and standard error holds
    // exactly one line starting with the program's name.
    EXPECT_EQ(report_for("", {"", "numchain: the input ended\n", 1}, "", 1), "");
}

// The memcheck runs check every row a second time: a failure there says so.
TEST(failure_report, names_the_command_the_program_ran_under)
{
    const char* before = std::getenv("RUN_UNDER");
    // Copied into a string because the setenv below may invalidate the pointer getenv gave.
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    setenv("RUN_UNDER", "valgrind -q --error-exitcode=86", 1);
    // Status 86 where 0 is expected forces a report. Valgrind is not run: expect_outcome only
    // reads the variable for its heading.
    const std::string report = report_for("1\n", {"", "", 86}, "", 0);
    // Put back before the check, as the variable belongs to the whole process and run_program
    // would wrap later tests' programs in it.
    if (saved)
        setenv("RUN_UNDER", saved->c_str(), 1);
    else
        unsetenv("RUN_UNDER");
    EXPECT_NE(report.find("numchain run under valgrind -q --error-exitcode=86, typed \"1\\n\":\n"),
              std::string::npos)
        << report;
}

} // namespace
