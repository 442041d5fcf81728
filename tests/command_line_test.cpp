// The command line of every program: --help and --version answer on standard output and
// end the program before its dialogue; anything else given is a usage error, status 2.

#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& programs = listed_programs();

// Input that a program would answer, had it run its dialogue: none of it may be read.
const std::string typed = "12+\n3 -1\n4 -1\n";

outcome run_with(const std::string& program, const std::vector<std::string>& arguments)
{
    child_setup setup;
    setup.arguments = arguments;
    return run_program(program, typed, setup);
}

class command_line : public testing::TestWithParam<std::string> {};

TEST_P(command_line, help_says_how_to_run_it_and_ends)
{
    const std::string& program = GetParam();
    const outcome help = run_with(program, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: " + program + " [OPTION]...\n", 0), 0u) << help.out;
    for (const std::string& part :
         {program + " < FILE\n", std::string("\nOptions:\n"), std::string("  -h, --help"),
          std::string("      --version"), std::string("      --trace"), std::string("      --step"),
          std::string("      --trace-json=FILE"), std::string("      --trace-html=FILE"),
          std::string("\nExit status:\n")})
        EXPECT_NE(help.out.find(part), std::string::npos) << "missing " << part << " in\n" << help.out;
    EXPECT_EQ(help.out.find("please"), std::string::npos) << "no dialogue after --help";
    EXPECT_EQ(help.out.back(), '\n');

    // -h is the same option, a long option may be shortened, and --help acts as soon as it
    // is read, before an operand or an unknown option behind it is looked at.
    for (const std::vector<std::string>& same :
         {std::vector<std::string>{"-h"}, {"--he"}, {"file", "--help"}, {"-hx"}, {"--help", "--bogus"}}) {
        const outcome run = run_with(program, same);
        EXPECT_EQ(run.status, 0) << same[0];
        EXPECT_EQ(run.out, help.out) << same[0];
    }
}

// LICENSE's copyright line, as --version writes it: "(C)", and a full stop.
std::string copyright_of_the_licence()
{
    std::ifstream licence(SOURCE_DIR "/LICENSE");
    const std::string prefix = "Copyright (c) ";
    for (std::string line; std::getline(licence, line);)
        if (line.rfind(prefix, 0) == 0)
            return "Copyright (C) " + line.substr(prefix.size()) + ".\n";
    ADD_FAILURE() << "no copyright line in " SOURCE_DIR "/LICENSE";
    return "";
}

TEST_P(command_line, version_gives_the_version_the_copyright_and_the_licence)
{
    const std::string& program = GetParam();
    const outcome run = run_with(program, {"--version"});
    expect_outcome(program, typed, run,
                   program + " (" PROJECT_NAME ") " PROJECT_VERSION "\n" + copyright_of_the_licence() +
                       "License MIT: <https://opensource.org/license/mit>.\n"
                       "This is free software: you are free to change and redistribute it.\n"
                       "There is NO WARRANTY, to the extent permitted by law.\n",
                   0);
}

struct misuse {
    const char* name;
    std::vector<std::string> arguments;
    std::string problem; // the first line on standard error, after "program: "
};

void PrintTo(const misuse& row, std::ostream* os) { *os << row.name; }

const std::vector<misuse> misuses = {
    {"unknown_long_option", {"--bogus"}, "unrecognized option '--bogus'"},
    {"unknown_short_option", {"-x"}, "invalid option -- 'x'"},
    {"argument_to_an_option_without_one", {"--version=2"}, "option '--version' doesn't allow an argument"},
    {"operand", {"numbers.txt"}, "extra operand 'numbers.txt'"},
    {"operand_after_the_end_of_options", {"--", "--help"}, "extra operand '--help'"},
    {"dash_is_an_operand", {"-"}, "extra operand '-'"},
    {"first_of_two_operands", {"a", "b"}, "extra operand 'a'"},
    // The option meant is named, as glibc's getopt_long names it: the one character that
    // is not an option in a cluster, and an abbreviated long option written out whole.
    {"cluster_after_a_long_option", {"--trace", "-xh"}, "invalid option -- 'x'"},
    {"cluster_with_an_option_behind", {"-xh"}, "invalid option -- 'x'"},
    {"abbreviation_with_an_argument", {"--st=1"}, "option '--step' doesn't allow an argument"},
    {"abbreviation_of_three_options",
     {"--tr"},
     "option '--tr' is ambiguous; possibilities: '--trace' '--trace-json' '--trace-html'"},
    {"abbreviated_help_with_an_argument", {"--he=x"}, "option '--help' doesn't allow an argument"},
    {"unknown_long_option_with_an_argument", {"--bogus=1"}, "unrecognized option '--bogus=1'"},
    // An argument cannot drive the terminal that the message goes to: every byte outside
    // printable ASCII is shown as its escape, and a backslash doubled.
    {"control_bytes_in_an_operand", {"\x1b]0;PWNED\a"}, "extra operand '\\x1b]0;PWNED\\x07'"},
    {"control_byte_as_a_short_option", {"-\x9b"}, "invalid option -- '\\x9b'"},
    {"control_bytes_in_a_long_option", {"--\x1b[2J"}, "unrecognized option '--\\x1b[2J'"},
    {"backslash_in_an_operand", {"a\\x1b"}, "extra operand 'a\\\\x1b'"},
    // A quote as a shell writes one inside quotes: 'it' and more cannot be read.
    {"quote_in_an_operand", {"it's"}, "extra operand 'it'\\''s'"},
    {"quotes_in_a_long_option", {"--'x'"}, "unrecognized option '--'\\''x'\\'''"},
    {"trace_file_not_named", {"--trace-html"}, "option '--trace-html' requires an argument"},
};

class usage_error : public testing::TestWithParam<std::tuple<std::string, misuse>> {};

TEST_P(usage_error, is_reported_with_a_pointer_to_help_and_status_2)
{
    const auto& [program, row] = GetParam();
    const outcome run = run_with(program, row.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "") << "no dialogue after a usage error";
    EXPECT_EQ(run.err,
              program + ": " + row.problem + "\nTry '" + program + " --help' for more information.\n");
}

INSTANTIATE_TEST_SUITE_P(table, usage_error,
                         testing::Combine(testing::ValuesIn(programs), testing::ValuesIn(misuses)),
                         [](const testing::TestParamInfo<usage_error::ParamType>& test) {
                             return std::get<0>(test.param) + "_" + std::get<1>(test.param).name;
                         });

// The answer to --help is output like any other: a full disk is reported, not ignored.
TEST_P(command_line, help_that_cannot_be_written_is_reported)
{
    const std::string& program = GetParam();
    child_setup setup;
    setup.arguments = {"--help"};
    setup.output = connection::file;
    setup.output_file = "/dev/full";
    const outcome run = run_program(program, "", setup);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, program + ": cannot write standard output: No space left on device\n");
}

// Without arguments a program runs as it always has; so it does with the trace options,
// whose output goes to standard error only.
TEST_P(command_line, trace_options_leave_standard_output_as_it_is)
{
    const std::string& program = GetParam();
    const outcome plain = run_program(program, typed);
    for (const char* option : {"--trace", "--step"}) {
        const outcome traced = run_with(program, {option});
        EXPECT_EQ(traced.status, plain.status) << option;
        EXPECT_EQ(traced.out, plain.out) << option;
    }
}

// The files of --trace-json and --trace-html: one that cannot be opened is refused before
// the dialogue starts, as a usage error is; one that cannot be written is reported at the
// end, after the dialogue's whole output, with status 1.
struct trace_file_row {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string last_line; // of standard error, after "program: "
    bool dialogue;         // whether the dialogue ran, its output as without the options
};

void PrintTo(const trace_file_row& row, std::ostream* os) { *os << row.name; }

const std::vector<trace_file_row> trace_file_rows = {
    {"page_in_a_missing_folder",
     {"--trace-html=/nonexistent/page.html"},
     2,
     "/nonexistent/page.html: No such file or directory",
     false},
    {"json_into_a_folder", {"--trace-json=/"}, 2, "/: Is a directory", false},
    {"page_on_a_full_disk", {"--trace-html=/dev/full"}, 1, "/dev/full: No space left on device", true},
    {"json_on_a_full_disk", {"--trace-json=/dev/full"}, 1, "/dev/full: No space left on device", true},
    {"page_on_a_full_disk_beside_the_terminal_trace",
     {"--trace", "--trace-html=/dev/full"},
     1,
     "/dev/full: No space left on device",
     true},
};

// Input that takes each program to the end of its dialogue.
std::string whole_dialogue(const std::string& program)
{
    if (program == "numchain")
        return "12\n3\n";
    if (program == "numring")
        return "12 -1\n3 -1\n";
    return "12+\n";
}

class trace_file : public testing::TestWithParam<std::tuple<std::string, trace_file_row>> {};

TEST_P(trace_file, that_fails_is_reported)
{
    const auto& [program, row] = GetParam();
    const outcome plain = run_program(program, whole_dialogue(program));
    ASSERT_EQ(plain.status, 0);
    child_setup setup;
    setup.arguments = row.arguments;
    const outcome run = run_program(program, whole_dialogue(program), setup);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.out, row.dialogue ? plain.out : "");
    const std::string last = program + ": " + row.last_line + "\n";
    ASSERT_GE(run.err.size(), last.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - last.size()), last) << run.err;
    if (std::find(row.arguments.begin(), row.arguments.end(), "--trace") == row.arguments.end()) {
        EXPECT_EQ(run.err, last) << "the report alone";
    }
}

INSTANTIATE_TEST_SUITE_P(table, trace_file,
                         testing::Combine(testing::ValuesIn(programs), testing::ValuesIn(trace_file_rows)),
                         [](const testing::TestParamInfo<trace_file::ParamType>& test) {
                             return std::get<0>(test.param) + "_" + std::get<1>(test.param).name;
                         });

INSTANTIATE_TEST_SUITE_P(every_program, command_line, testing::ValuesIn(programs),
                         [](const testing::TestParamInfo<std::string>& test) { return test.param; });

} // namespace
