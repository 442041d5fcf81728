// The record that --trace-json writes, read back, for every program: where the dialogue
// stands among the steps, which statement each step names, where in the line it reads a
// converter's index stands, and that the text trace and the page show that same record.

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

// A run traced three ways at once: as text on standard error, as JSON and as a page.
struct three_views_row {
    const char* name;
    const char* program;
    std::string typed;
    int status;
    std::size_t steps; // in the record
};

void PrintTo(const three_views_row& row, std::ostream* os) { *os << row.name; }

// The blocks 1 .. count, typed for numring's first number and never ended by -1.
std::string blocks_never_ended(int count) { return repeated("1 ", count); }

const three_views_row views_rows[] = {
    {"numchain", "numchain", "999999\n1\n", 0, 10},
    {"numchain_refused_to_the_end", "numchain", "1a\n2b\n3c\n4d\n", 1, 0},
    {"numchain_long", "numchain", std::string(300, '9') + "\n" + std::string(200, '1') + "\n", 0, 200},
    {"numring", "numring", "1 999 -1\n1 -1\n", 0, 11},
    // The input ends inside the first number's phase: its last steps come before the
    // report, as the record keeps them.
    {"numring_ends_after_41_blocks", "numring", blocks_never_ended(41), 1, 1 + 41},
    {"numring_ends_after_50_blocks", "numring", blocks_never_ended(50), 1, 1 + 50},
    {"numring_ends_after_51_blocks", "numring", blocks_never_ended(51), 1, 1 + 50},
    {"numring_ends_after_60_blocks", "numring", blocks_never_ended(60), 1, 1 + 50},
    {"rpnsplit", "rpnsplit", "12+3*\n", 0, 15},
    {"pntoalg", "pntoalg", "*+123\n", 0, 8},
    {"rpntoalg", "rpntoalg", "12+3*\n", 0, 7},
    {"flatrpn", "flatrpn", "*+123\n", 0, 6},
    {"algtopn", "algtopn", "1+2*3\n", 0, 7},
    {"algtorpn", "algtorpn", "2*(3+4)-5\n", 0, 24},
    // Longer than its buffers: a phase of more than 50 steps.
    {"algtorpn_long", "algtorpn", "1" + repeated("+1", 60) + "\n", 0, 52},
};

// The text trace as the terminal view writes it from a record: the legend, each phase's
// line as it opens, and each step kept, its left-out steps marked before it.
std::string text_of_record(const nlohmann::json& record)
{
    const auto place = [](const nlohmann::json& at) {
        std::string lines = at["file"].get<std::string>() + ":" + std::to_string(at["line"].get<int>());
        if (at["last_line"] > at["line"])
            lines += "-" + std::to_string(at["last_line"].get<int>());
        return lines;
    };
    std::string text;
    std::size_t phases_written = 0;
    const auto phases_up_to = [&](std::size_t last) {
        for (; phases_written <= last && phases_written < record["phases"].size(); ++phases_written) {
            const nlohmann::json& phase = record["phases"][phases_written];
            text += place(phase) + "  " + phase["title"].get<std::string>() + "\n";
        }
    };
    for (const nlohmann::json& step : record["steps"]) {
        phases_up_to(step["phase_index"]);
        const long left_out = step["left_out_before"];
        if (left_out > 0)
            text += "  ... " + std::to_string(left_out) + (left_out == 1 ? " step" : " steps") +
                    " left out ...\n";
        text += (step["kind"] == "event" ? "    " : "  ") + step["text"].get<std::string>() + "\n";
    }
    phases_up_to(record["phases"].size());
    // The legend comes with the first line, if any.
    return text.empty() ? text : record["legend"].get<std::string>() + "\n" + text;
}

// The characters of the record's strings as the bytes they stand for.
std::string as_bytes(const std::string& characters)
{
    std::string bytes;
    for (std::size_t k = 0; k < characters.size(); ++k) {
        const auto c = static_cast<unsigned char>(characters[k]);
        if ((c == 0xc2 || c == 0xc3) && k + 1 < characters.size())
            bytes +=
                static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(characters[++k]) & 0x3f));
        else
            bytes += characters[k];
    }
    return bytes;
}

class three_views : public testing::TestWithParam<three_views_row> {};

TEST_P(three_views, show_one_record)
{
    const three_views_row& row = GetParam();
    const std::string json_file = testing::TempDir() + "three_views_" + row.name + ".json";
    const std::string page_file = testing::TempDir() + "three_views_" + row.name + ".html";
    const outcome run =
        run_program(row.program, row.typed,
                    child_setup{{"--trace", "--trace-json=" + json_file, "--trace-html=" + page_file}});
    ASSERT_EQ(run.status, row.status) << run.err;
    const nlohmann::json record = nlohmann::json::parse(contents_of(json_file), nullptr, false);
    ASSERT_TRUE(record.is_object());
    EXPECT_EQ(record["steps"].size(), row.steps);

    // Every step the record keeps is on standard error, in order, and a failure's report
    // comes after them all, as the last line.
    std::string written = run.err;
    if (row.status == 1) {
        const std::size_t line_end = written.rfind('\n', written.size() - 2);
        const std::size_t report = line_end == std::string::npos ? 0 : line_end + 1;
        const std::string name = std::string(row.program) + ": ";
        EXPECT_EQ(written.compare(report, name.size(), name), 0) << written.substr(report);
        written.resize(report);
    }
    EXPECT_EQ(written, as_bytes(text_of_record(record)));

    // The page holds the same record, as the JSON file does.
    const std::string page = contents_of(page_file);
    const std::string open = "<script type=\"application/json\" id=\"trace-data\">";
    const std::size_t from = page.find(open);
    ASSERT_NE(from, std::string::npos);
    const std::size_t to = page.find("</script>", from);
    EXPECT_EQ(nlohmann::json::parse(page.substr(from + open.size(), to - from - open.size()), nullptr, false),
              record);
}

INSTANTIATE_TEST_SUITE_P(table, three_views, testing::ValuesIn(views_rows),
                         [](const testing::TestParamInfo<three_views_row>& row) { return row.param.name; });

// A refused word is drawn quoted, so that no two words draw the same: a quote, a backslash
// and a control each escaped apart.
struct quoted_row {
    std::string word;
    std::string drawn;
};

const quoted_row quoted_words[] = {
    {"a\"b", "\"a\\\"b\""},
    {"a\\b", "\"a\\\\b\""},
    {"a\x1b", "\"a\\x1b\""},
    {"a\\x1b", "\"a\\\\x1b\""},
    {"a\"b\\x1b", "\"a\\\"b\\\\x1b\""},
    {"a\"b\x1b", "\"a\\\"b\\x1b\""},
};

TEST(quoted_word, draws_as_no_other_word_does)
{
    for (const quoted_row& row : quoted_words) {
        const outcome run = run_program("numring", row.word + " 1 -1\n2 -1\n", child_setup{{"--trace"}});
        const std::string refused = "word=" + row.drawn + " ";
        EXPECT_NE(run.err.find(refused), std::string::npos) << quoted(row.word) << "\n" << run.err;
    }
}

// Every byte typed stands in the record as the character of its code, and neither the
// file nor the page holds a control character: C1 controls are escaped as \u0080 on.
// Each line, refused, is one stretch of the dialogue, kept whole.
TEST(record_file, holds_every_byte_typed_and_no_control_character)
{
    for (int first = 0; first < 256; first += 52) {
        std::string line;
        for (int byte = first; byte < std::min(first + 52, 256); ++byte) {
            if (byte != '\n')
                line += static_cast<char>(byte);
        }
        line += '\n';
        const std::string json_file = testing::TempDir() + "every_byte.json";
        const std::string page_file = testing::TempDir() + "every_byte.html";
        const outcome run =
            run_program("numchain", line + "1\n2\n",
                        child_setup{{"--trace-json=" + json_file, "--trace-html=" + page_file}});
        ASSERT_EQ(run.status, 0) << run.err;
        for (const std::string& file : {json_file, page_file}) {
            const std::string text = contents_of(file);
            for (std::size_t k = 0; k < text.size(); ++k) {
                const auto c = static_cast<unsigned char>(text[k]);
                const bool c1 =
                    c == 0xc2 && k + 1 < text.size() && static_cast<unsigned char>(text[k + 1]) < 0xa0;
                ASSERT_FALSE((c < 0x20 && c != '\n') || c == 0x7f || c1)
                    << file << " holds the byte " << static_cast<int>(c) << " at " << k;
            }
        }
        const nlohmann::json record = nlohmann::json::parse(contents_of(json_file));
        std::string typed;
        for (const nlohmann::json& entry : record["dialogue"]) {
            if (entry.value("stream", "") == "in")
                typed += as_bytes(entry["line"]["text"]);
        }
        EXPECT_EQ(typed, line + "1\n2\n");
    }
}

// Every step kept has the dialogue that came before it, however much came around a long
// phase's end: 100 blocks, 300 empty lines, then more blocks. The first number's phase
// keeps its steps 1 to 40 and 95 to 104, the record's 1 to 50. The first of its last 10
// steps has the first and last 10 stretches since step 40 and one entry for the 145
// between; the block after the empty lines, its step 101, the same of its own 304; every
// other step its own prompt and block.
TEST(record_dialogue, stands_before_every_step_kept_around_a_long_phase)
{
    const nlohmann::json record =
        record_of("numring", repeated("1 ", 100) + "\n" + std::string(300, '\n') + "2 3 4 -1\n1 -1\n");
    ASSERT_TRUE(record.is_object());
    std::vector<std::vector<nlohmann::json>> before(record["steps"].size() + 1);
    for (const nlohmann::json& entry : record["dialogue"])
        before[entry["before_step"].get<std::size_t>()].push_back(entry);
    const struct {
        std::size_t step;
        std::size_t entries;
        nlohmann::json middle; // the entry between the first and the last 10, or the block typed
    } rows[] = {
        {41, 21, {{"left_out", 145}, {"before_step", 41}}},
        {42, 3, " 1"},
        {46, 3, " 1"},
        {47, 21, {{"left_out", 284}, {"before_step", 47}}},
        {48, 3, " 3"},
        {49, 3, " 4"},
        {50, 3, " -1"},
    };
    for (const auto& row : rows) {
        ASSERT_EQ(before[row.step].size(), row.entries) << "step " << row.step;
        if (row.entries == 21)
            EXPECT_EQ(before[row.step][10], row.middle) << "step " << row.step;
        else
            EXPECT_EQ(before[row.step][2]["line"]["text"], row.middle) << "step " << row.step;
    }
}

} // namespace
