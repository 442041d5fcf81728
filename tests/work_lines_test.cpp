// The lines a step of the trace names, found in a program's source: a table of pieces of
// code, the line a compiler gives the TRACE, and the statements that did the work.

#include "work_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct work_row {
    const char* name;
    std::string source;
    int given; // the TRACE's line as the compiler gives it: its first, or its last
    int first;
    int last;
};

void PrintTo(const work_row& row, std::ostream* os) { *os << row.name; }

const work_row rows[] = {
    {"the_statement_above_and_the_simple_ones_before", "{\n  int a = 1;\n  a += 2;\n  TRACE(\"a\", a);\n", 4,
     2, 3},
    {"the_first_line_of_a_call_over_lines", "  f();\n  TRACE(\"x\",\n        a);\n", 2, 1, 1},
    {"the_last_line_of_a_call_over_lines", "  f();\n  TRACE(\"x\",\n        a);\n", 3, 1, 1},
    {"a_statement_over_two_lines", "{\n  x = f(a,\n        b);\n  TRACE(\"x\", x);\n", 4, 2, 3},
    {"a_block_above_as_a_whole_with_what_came_first",
     "\n  s.pop(t);\n  while (u == 0) {\n    p = t;\n  }\n  TRACE(\"y\");\n", 6, 2, 5},
    {"first_in_its_block_the_line_that_opens_it", "  } else if (n == -1) {\n    TRACE(\"-1\", n);\n", 2, 1,
     1},
    {"alone_under_an_if_the_if", "  i = f();\n  if (i > 0)\n    TRACE(\"i\", i);\n", 3, 2, 2},
    {"a_comment_on_the_trace_passed_over", "  } else {\n    // why\n    TRACE(\"z\");\n", 3, 1, 1},
    {"up_to_a_blank_line", "  a = 1;\n\n  b = 2;\n  TRACE(\"b\", b);\n", 4, 3, 3},
    {"up_to_a_comment", "  a = 1;\n  // then b\n  b = 2;\n  TRACE(\"b\", b);\n", 4, 3, 3},
    {"up_to_a_watch", "  const watched_stack w{\"s\", &s};\n  b = 2;\n  TRACE(\"b\", b);\n", 3, 2, 2},
    {"up_to_the_trace_before", "  TRACE(\"a\");\n  b = 2;\n  TRACE(\"b\", b);\n", 3, 2, 2},
    {"up_to_a_block_before", "  for (;;) {\n  }\n  b = 2;\n  TRACE(\"b\", b);\n", 4, 3, 3},
    {"braces_in_strings_and_characters_not_counted",
     "\n  if (c == '{') {\n    x = \"}\";\n  }\n  TRACE(\"c\");\n", 5, 2, 4},
    {"a_brace_in_a_comment_not_counted", "\n  if (c) { // }\n    x = 1;\n  }\n  TRACE(\"c\");\n", 5, 2, 4},
    {"nothing_above_itself", "  TRACE(\"x\");\n", 1, 1, 1},
    {"another_trace_just_above_itself", "  TRACE(\"a\");\n  TRACE(\"b\");\n", 2, 2, 2},
};

class work_lines_of : public testing::TestWithParam<work_row> {};

TEST_P(work_lines_of, names_the_statements_that_did_the_work)
{
    const work_row& row = GetParam();
    const line_range found = source_listing(row.source).work_lines(row.given);
    EXPECT_EQ(found.first, row.first);
    EXPECT_EQ(found.last, row.last);
}

INSTANTIATE_TEST_SUITE_P(table, work_lines_of, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<work_row>& row) {
                             return std::string(row.param.name);
                         });

// A phase's line is the first of its TRACE_PHASE, whichever line the compiler gives.
TEST(call_line, is_the_first_line_of_the_call)
{
    const std::string source = "  f();\n  TRACE_PHASE(\"a pass\",\n              n);\n";
    EXPECT_EQ(source_listing(source).call_line(2, "TRACE_PHASE"), 2);
    EXPECT_EQ(source_listing(source).call_line(3, "TRACE_PHASE"), 2);
    EXPECT_EQ(source_listing(source).call_line(1, "TRACE_PHASE"), 1) << "no call there: the line as given";
}

} // namespace
