// The check of the standard streams at exit, on the ways out of a program that do not
// pass through finish_program: a lost write still gives status 1, and its message when
// the lost write was standard output's.

#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct way_out {
    const char* name;
    std::string typed;       // the way exit_paths ends
    const char* output_file; // standard output goes there, or to the test's pipe
    std::string written;     // standard output
    std::string error;       // standard error
    int status;
};

void PrintTo(const way_out& row, std::ostream* os) { *os << row.name; }

const std::string full = "exit_paths: cannot write standard output: No space left on device\n";

const std::vector<way_out> ways_out = {
    {"return_from_main", "return\n", nullptr, "a result\n", "", 0},
    {"return_from_main_output_full", "return\n", "/dev/full", "", full, 1},
    {"exit_output_full", "exit\n", "/dev/full", "", full, 1},
    // A stream that is not standard output lost writes: no message, status 1.
    {"other_stream_lost", "lost\n", nullptr, "a result\n", "", 1},
    {"other_stream_lost_output_full", "lost\n", "/dev/full", "", full, 1},
};

class exit_check : public testing::TestWithParam<way_out> {};

TEST_P(exit_check, reports_a_lost_write_however_the_program_ends)
{
    const way_out& row = GetParam();
    child_setup setup;
    if (row.output_file != nullptr) {
        setup.output = connection::file;
        setup.output_file = row.output_file;
    }
    const outcome run = run_program("exit_paths", row.typed, setup);
    EXPECT_EQ(run.out, row.written);
    EXPECT_EQ(run.err, row.error);
    EXPECT_EQ(run.status, row.status);
}

INSTANTIATE_TEST_SUITE_P(table, exit_check, testing::ValuesIn(ways_out),
                         [](const testing::TestParamInfo<way_out>& test) {
                             return std::string(test.param.name);
                         });

} // namespace
