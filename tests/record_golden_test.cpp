// The record that --trace-json writes, byte for byte, for runs of every program: short
// runs, phases around the 40 steps shown first and the 10 shown last, long runs, refused
// blocks, a long dialogue between steps, and runs that fail inside a phase. Each golden
// is in tests/golden/, the record with its line numbers written as their lines' text, as
// the text-trace goldens name them, so that code moved keeps it and a wrong line fails;
// and one step and one dialogue entry a line, to read a change. A run with the
// environment's UPDATE_GOLDEN=1 writes the goldens anew instead of comparing.

#include "harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

struct golden_row {
    const char* name;
    const char* program;
    std::string typed;
};

void PrintTo(const golden_row& row, std::ostream* os) { *os << row.name; }

// A line of numring's typing: `count` blocks, `block` each.
std::string blocks(int count, const std::string& block) { return repeated(block + " ", count); }

const golden_row goldens[] = {
    {"numchain", "numchain", "999999\n1\n"},
    {"numchain_refused", "numchain", "12a\n\n1\n"},
    // Each byte that JSON or a <script> element cannot hold as it is, in its escape: a
    // quote, a backslash, '<', controls with a short escape and without, DEL, C1 controls,
    // and the bytes 0xA0 and 0xFF as their characters.
    {"numchain_escapes", "numchain", std::string("\"\\<\x01\b\t\x1f\x7f\x80\x9f\xa0\xff\n1\n2\n")},
    // stoi's phase of A takes a step for each group of three digits.
    {"numchain_40_steps", "numchain", std::string(120, '9') + "\n1\n"},
    {"numchain_41_steps", "numchain", std::string(123, '9') + "\n1\n"},
    {"numchain_50_steps", "numchain", std::string(150, '9') + "\n1\n"},
    {"numchain_51_steps", "numchain", std::string(153, '9') + "\n1\n"},
    {"numchain_100_steps", "numchain", std::string(300, '9') + "\n1\n"},
    {"numchain_long", "numchain", std::string(3000, '7') + "\n" + std::string(2000, '3') + "\n"},
    {"numring", "numring", "1 999 -1\n1 -1\n"},
    {"numring_refused", "numring", "x 1000 -2 1.5 1 -1\n" + blocks(100, "y") + "2 -1\n"},
    {"numring_long", "numring", blocks(200, "999") + "-1\n" + blocks(150, "1") + "-1\n"},
    // 100 blocks, 300 empty lines, then more: a long dialogue around a long phase's end.
    {"numring_empty_lines", "numring", blocks(100, "1") + "\n" + std::string(300, '\n') + "2 3 4 -1\n1 -1\n"},
    {"numring_ends_in_a_phase", "numring", blocks(60, "1")},
    {"rpnsplit", "rpnsplit", "12+3*\n"},
    {"rpnsplit_letters", "rpnsplit", "ab+c*\n"},
    {"pntoalg", "pntoalg", "*+123\n"},
    {"rpntoalg", "rpntoalg", "12+3*\n"},
    {"rpntoalg_long", "rpntoalg", "12+3*4-5/6+7*8-9+\n"},
    {"flatrpn", "flatrpn", "*+123\n"},
    {"algtopn", "algtopn", "1+2*3\n"},
    {"algtorpn", "algtorpn", "2*(3+4)-5\n"},
    {"algtorpn_equal_priorities", "algtorpn", "a-b-c*d/e\n"},
    {"algtorpn_long", "algtorpn", "1" + repeated("+1", 60) + "\n"},
};

// The record as its golden holds it: each place by its lines' text, and a line end
// before each step, the dialogue and each of its entries. No string of the record holds
// a line end or an unescaped quote, so these cannot be mistaken for its text.
std::string as_golden(const std::string& record)
{
    static const std::regex place(R"re("file":"([a-z_]+\.(cpp|h))","line":([0-9]+),"last_line":([0-9]+))re");
    std::string places;
    auto from = record.cbegin();
    for (std::sregex_iterator at(record.begin(), record.end(), place), end; at != end; ++at) {
        const std::smatch& found = *at;
        places.append(from, found[0].first);
        from = found[0].second;
        places += "\"place\":" + found[1].str() + ":" + found[3].str();
        if (found[4] != found[3])
            places += "-" + found[4].str();
    }
    places.append(from, record.cend());
    std::string golden = lines_as_text(places);
    for (const char* mark : {"{\"phase\":", "\"dialogue\":", "{\"stream\":", "{\"left_out\":"}) {
        for (std::size_t at = golden.find(mark); at != std::string::npos; at = golden.find(mark, at + 2))
            golden.insert(at, 1, '\n');
    }
    return golden;
}

class record_golden : public testing::TestWithParam<golden_row> {};

TEST_P(record_golden, is_written_byte_for_byte)
{
    const golden_row& row = GetParam();
    const std::string file = testing::TempDir() + "golden_" + row.name + ".json";
    const outcome run = run_program(row.program, row.typed, child_setup{{"--trace-json=" + file}});
    const std::string golden_file = std::string(SOURCE_DIR) + "/tests/golden/" + row.name + ".txt";
    const std::string written = as_golden(contents_of(file));
    const char* const update = std::getenv("UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(golden_file, std::ios::binary) << written;
        return;
    }
    const std::string golden = contents_of(golden_file);
    ASSERT_FALSE(golden.empty()) << golden_file << " is missing: run with UPDATE_GOLDEN=1 to write it";
    if (written == golden)
        return;
    // The first line that differs, rather than two records of thousands of lines.
    std::istringstream was(golden);
    std::istringstream is(written);
    std::string expected;
    std::string actual;
    for (int line = 1;; ++line) {
        const bool more = static_cast<bool>(std::getline(was, expected));
        if (!std::getline(is, actual) || !more || expected != actual) {
            ADD_FAILURE() << golden_file << ":" << line << " differs (UPDATE_GOLDEN=1 writes it anew)\n"
                          << "golden:  " << expected.substr(0, 2000)
                          << "\nwritten: " << actual.substr(0, 2000);
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(table, record_golden, testing::ValuesIn(goldens),
                         [](const testing::TestParamInfo<golden_row>& row) { return row.param.name; });

} // namespace
