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

// Runs `program` on the row's input and checks what it writes and how it ends.
inline void expect_dialogue(const std::string& program, const dialogue& row)
{
    expect_run(program, row.typed, row.written, row.status);
}
