// A program's table of cases: each row what a user types, every byte the program writes
// to standard output, and the status it ends with.
#pragma once

#include "harness.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

struct dialogue {
    const char* name; // names the row in the test's report
    std::string typed;
    std::string written;
    int status = 0;
};

inline void PrintTo(const dialogue& row, std::ostream* os) { *os << row.name; }

inline std::string row_name(const testing::TestParamInfo<dialogue>& info) { return info.param.name; }

// Checks a finished run of `program`: every byte written, the status, and standard error,
// which stays empty but for a non-zero status, which one line starting "program: " explains.
inline void expect_run(const std::string& program, const outcome& run, const std::string& written, int status)
{
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.out, written);
    EXPECT_EQ(run.status, status);
    if (status == 0) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(run.err.rfind(program + ": ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
}

// Runs `program` on the row's input and checks what it writes and how it ends.
inline void expect_dialogue(const std::string& program, const dialogue& row)
{
    expect_run(program, run_program(program, row.typed), row.written, row.status);
}
