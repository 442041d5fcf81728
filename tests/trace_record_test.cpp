// The record that --trace-json writes, read back, for every program: where the dialogue
// stands among the steps, which statement each step names, and where in the line it
// reads a converter's index stands.

#include "harness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

// The record of a run of `program` on `typed`.
nlohmann::json record_of(const std::string& program, const std::string& typed)
{
    // Named by the row, which may run beside the others of the table.
    std::string row = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(row.begin(), row.end(), '/', '_');
    const std::string file = testing::TempDir() + program + "_" + row + ".json";
    const outcome run = run_program(program, typed, child_setup{{"--trace-json=" + file}});
    EXPECT_EQ(run.status, 0) << run.err;
    std::ifstream written(file);
    return nlohmann::json::parse(written, nullptr, false);
}

// A stretch of what was typed, and the step it must stand before: the first that reads it.
struct stamp_row {
    const char* program;
    std::string typed;
    std::string stretch;   // the text of an input entry of the dialogue
    int occurrence;        // the first such entry, or the second
    std::size_t next_step; // the index of the step it stands before
    std::string next_operation;
};

void PrintTo(const stamp_row& row, std::ostream* os) { *os << row.program; }

// The blocks first, first + 1, ... last, as one line of numring's typing.
std::string blocks(int first, int last)
{
    std::string typed = std::to_string(first);
    for (int block = first + 1; block <= last; ++block)
        typed += ' ' + std::to_string(block);
    return typed;
}

const stamp_row stamps[] = {
    {"numchain", "999\n1\n", "1\n", 1, 0, "append(sum, s, l)"},
    // The blocks: 1, 999 and -1, then 1 and -1; the second number's -1 ends it, and
    // stands before that step, not the one after.
    {"numring", "1 999 -1\n1 -1\n", " -1", 2, 5, "-1 ends the number"},
    {"numring", "1 999 -1\n1 -1\n", " 999", 1, 2, "makelist(list, number): just left of the header"},
    // 100 blocks: of their phase the first 40 steps are shown and the last 10, shown only
    // as it ends; 195 is read by the fourth of those, the record's step 44.
    {"numring", blocks(101, 200) + " -1\n1 -1\n", " 195", 1, 44,
     "makelist(list, number): just left of the header"},
    {"rpnsplit", "12+3*\n", "12+3*", 1, 0, "push(c, s)"},
    {"pntoalg", "*+123\n", "*+123", 1, 0, "push(c, s)"},
    {"rpntoalg", "12+3*\n", "12+3*", 1, 0, "push(c, s)"},
    {"flatrpn", "*+123\n", "*+123", 1, 0, "push(c, s)"},
    {"algtopn", "1+2*3\n", "1+2*3", 1, 0, "any other character keeps its place"},
    {"algtorpn", "2*(3+4)-5\n", "2*(3+4)-5", 1, 0, "a digit goes to p_f"},
};

class typed_stretch : public testing::TestWithParam<stamp_row> {};

TEST_P(typed_stretch, stands_before_the_first_step_that_reads_it)
{
    const stamp_row& row = GetParam();
    const nlohmann::json record = record_of(row.program, row.typed);
    ASSERT_TRUE(record.is_object());
    int seen = 0;
    for (const nlohmann::json& entry : record["dialogue"]) {
        if (entry.value("stream", "") != "in" || entry["line"].value("text", "") != row.stretch ||
            ++seen != row.occurrence)
            continue;
        const std::size_t before = entry["before_step"];
        ASSERT_EQ(before, row.next_step);
        ASSERT_LT(before, record["steps"].size());
        EXPECT_EQ(record["steps"][before]["operation"], row.next_operation);
        return;
    }
    ADD_FAILURE() << "no input entry " << testing::PrintToString(row.stretch) << " in " << record["dialogue"];
}

INSTANTIATE_TEST_SUITE_P(table, typed_stretch, testing::ValuesIn(stamps));

// A step's operation, and the line of code that did its work, by its text.
struct work_row {
    const char* program;
    std::string typed;
    std::string operation;
    std::string line; // the text of the step's first line, as place_of takes it
    int lines;        // how many lines its statements take
};

void PrintTo(const work_row& row, std::ostream* os) { *os << row.program; }

const work_row works[] = {
    {"numchain", "999\n1\n", "append(sum, s, l)", "append(sum, s, l);", 1},
    {"numchain", "999\n1\n",
     "sum = q->info + p->info + carry; carry = sum / 1000; append(sum, &start3, &last3)",
     "const std::int16_t sum = static_cast<std::int16_t>(q->info + p->info + carry);", 3},
    {"numring", "1 -1\n2 -1\n", "makelist(list, number): just left of the header", "makelist(list, number);",
     1},
    {"numring", "1 -1\n2 -1\n", "-1 ends the number", "} else if (number == -1) {", 1},
    {"rpnsplit", "12+\n", "an operator waits on s", "push(c, &s);", 1},
    {"pntoalg", "+12\n", "an operator waits on s", "push(c, &s);", 1},
    {"rpntoalg", "12+\n", "an operator waits on s", "push(c, &s);", 1},
    {"flatrpn", "+12\n", "an operator waits on s", "push(c, &s);", 1},
    {"algtopn", "1+2\n", "any other character keeps its place", "ch[j] = c;", 2},
    {"algtorpn", "1+2\n", "a digit goes to p_f", "p_f[j++] = c;", 1},
};

class named_line : public testing::TestWithParam<work_row> {};

TEST_P(named_line, is_the_statement_that_did_the_work)
{
    const work_row& row = GetParam();
    const nlohmann::json record = record_of(row.program, row.typed);
    ASSERT_TRUE(record.is_object());
    for (const nlohmann::json& step : record["steps"]) {
        if (step["operation"] != row.operation)
            continue;
        const std::string file = step["file"];
        EXPECT_EQ(file + ":" + std::to_string(step["line"].get<int>()), place_of(file, row.line));
        EXPECT_EQ(step["last_line"].get<int>() - step["line"].get<int>() + 1, row.lines);
        return;
    }
    ADD_FAILURE() << "no step " << row.operation;
}

INSTANTIATE_TEST_SUITE_P(table, named_line, testing::ValuesIn(works));

// The line a converter reads, as one step of the scan pictures it: its cells, up to the
// NUL for algtorpn, and its index i at the cell that step reads, or no i at all once the
// index has left the line.
struct index_row {
    const char* program;
    std::string typed;
    std::string operation; // the step, by its operation
    int occurrence;        // its first such step, or a later one; 0 for the last
    std::string buffer;    // the line's name in the code
    std::size_t cells;
    std::string i; // the id of the cell i points to; empty for none
};

void PrintTo(const index_row& row, std::ostream* os) { *os << row.program << " " << row.operation; }

const index_row indexes[] = {
    {"algtorpn", "2*(3+4)-5\n", "a ')' sends out all above the nearest '(', and drops it", 1, "i_f", 10,
     "i_f:6"},
    // 49 characters of the 61 are read: the last digit read is at 48, before the NUL.
    {"algtorpn", "1" + repeated("+1", 30) + "\n", "a digit goes to p_f", 0, "i_f", 50, "i_f:48"},
    // Scanned from the right end: i starts at the last character.
    {"rpntoalg", "12+3*\n", "an operator waits on s", 1, "t", 20, "t:4"},
    {"rpnsplit", "12+3*\n", "any other character is copied", 1, "t", 20, "t:4"},
    // Past the first pass, i stands at -1, outside t.
    {"rpnsplit", "12+3*\n", "the infix line is written, and t holds it mirrored", 1, "t", 20, ""},
    {"algtopn", "1+2*3\n", "any other character keeps its place", 1, "t", 20, "t:4"},
    {"pntoalg", "*+123\n", "the last operand comes after all that waits on s", 1, "t", 20, "t:4"},
    {"flatrpn", "*+123\n", "an operator waits on s", 2, "t", 20, "t:1"},
};

class read_line : public testing::TestWithParam<index_row> {};

TEST_P(read_line, has_its_index_at_the_cell_read)
{
    const index_row& row = GetParam();
    const nlohmann::json record = record_of(row.program, row.typed);
    ASSERT_TRUE(record.is_object());
    const nlohmann::json& steps = record["steps"];
    int seen = 0;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const nlohmann::json& step = steps[row.occurrence > 0 ? k : steps.size() - 1 - k];
        if (step["operation"] != row.operation || (++seen != row.occurrence && row.occurrence > 0))
            continue;
        for (const nlohmann::json& picture : step["structures"]) {
            if (picture["name"] != row.buffer)
                continue;
            EXPECT_EQ(picture["kind"], "buffer");
            EXPECT_EQ(picture["nodes"].size(), row.cells);
            std::string i;
            for (const nlohmann::json& pointer : picture["pointers"]) {
                if (pointer["name"] == "i")
                    i = pointer["target"];
            }
            EXPECT_EQ(i, row.i);
            return;
        }
        ADD_FAILURE() << "no " << row.buffer << " in " << step;
        return;
    }
    ADD_FAILURE() << "no step " << row.operation;
}

INSTANTIATE_TEST_SUITE_P(table, read_line, testing::ValuesIn(indexes));

} // namespace
