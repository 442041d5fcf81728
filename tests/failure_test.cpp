// Every program when its standard streams fail or its memory runs out: one line on
// standard error that says what failed and why, and exit status 1; never a crash, never
// a false success.

#include "harness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const std::vector<std::string>& programs = listed_programs();

// A sound input for each program, so that it has a result to write.
std::string sound_input(const std::string& program)
{
    if (program == "numchain")
        return "123456789\n1\n";
    if (program == "numring")
        return "1 999 -1\n1 -1\n";
    return "12+3*\n";
}

struct fault {
    const char* name;
    child_setup setup;
    bool with_input;   // the program gets its sound input, else none
    std::string error; // standard error after "program: ", or "" for none
    int status;
};

void PrintTo(const fault& row, std::ostream* os) { *os << row.name; }

child_setup input(connection how, const char* file = nullptr)
{
    child_setup setup;
    setup.input = how;
    setup.input_file = file;
    return setup;
}

child_setup output(connection how, const char* file = nullptr, bool ignore_sigpipe = false)
{
    child_setup setup;
    setup.output = how;
    setup.output_file = file;
    setup.ignore_sigpipe = ignore_sigpipe;
    return setup;
}

// Standard output a file made for the run, no more than `bytes` long (ulimit -f).
child_setup output_limited(rlim_t bytes)
{
    child_setup setup;
    setup.output = connection::file;
    setup.file_size = bytes;
    return setup;
}

// Runs `program` as `setup` says, a stream connected to a file that it does not name
// written to a file of its own, made for the run and removed after it.
outcome run_with_own_files(const std::string& program, const std::string& input, child_setup setup)
{
    const char* temporary = std::getenv("TMPDIR");
    std::string own = std::string(temporary != nullptr ? temporary : "/tmp") + "/failure_XXXXXX";
    const int made = mkstemp(own.data());
    if (made < 0)
        throw std::runtime_error(std::string("mkstemp: ") + std::strerror(errno));
    close(made);
    if (setup.output == connection::file && setup.output_file == nullptr)
        setup.output_file = own.c_str();
    if (setup.error == connection::file && setup.error_file == nullptr)
        setup.error_file = own.c_str();
    outcome run = run_program(program, input, setup);
    unlink(own.c_str());
    return run;
}

const std::vector<fault> faults = {
    // A failed read is not the end of input.
    {"input_a_directory", input(connection::file, "/"), false, "cannot read standard input: Is a directory\n",
     1},
    {"input_closed", input(connection::closed), false, "cannot read standard input: Bad file descriptor\n",
     1},
    // The result is lost: the status must say so.
    {"output_full", output(connection::file, "/dev/full"), true,
     "cannot write standard output: No space left on device\n", 1},
    {"output_closed", output(connection::closed), true, "cannot write standard output: Bad file descriptor\n",
     1},
    // Past ulimit -f a write fails, as on a full disk; no SIGXFSZ ends the program.
    {"output_over_the_file_size_limit", output_limited(10), true,
     "cannot write standard output: File too large\n", 1},
    {"output_pipe_broken_with_sigpipe_ignored", output(connection::unread_pipe, nullptr, true), true,
     "cannot write standard output: Broken pipe\n", 1},
    // As filters do, a program whose reader has gone dies of SIGPIPE, and says nothing.
    {"output_pipe_broken", output(connection::unread_pipe), true, "", 128 + SIGPIPE},
};

class failing_stream : public testing::TestWithParam<std::tuple<std::string, fault>> {};

TEST_P(failing_stream, is_reported_on_one_line_with_its_reason)
{
    const auto& [program, row] = GetParam();
    const outcome run = run_with_own_files(program, row.with_input ? sound_input(program) : "", row.setup);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.err, row.error.empty() ? "" : program + ": " + row.error);
}

INSTANTIATE_TEST_SUITE_P(table, failing_stream,
                         testing::Combine(testing::ValuesIn(programs), testing::ValuesIn(faults)),
                         [](const testing::TestParamInfo<failing_stream::ParamType>& test) {
                             return std::get<0>(test.param) + "_" + std::get<1>(test.param).name;
                         });

// A trace that cannot be written costs nothing of the dialogue: it is dropped, the result
// stands on standard output as without the trace, and the status 1 says what was lost,
// for no message can be written then.
child_setup traced_with_error(connection how, const char* file = nullptr)
{
    child_setup setup;
    setup.arguments = {"--trace"};
    setup.error = how;
    setup.error_file = file;
    return setup;
}

struct lost_trace {
    const char* name;
    child_setup setup;
};

void PrintTo(const lost_trace& row, std::ostream* os) { *os << row.name; }

child_setup traced_with_error_limited(rlim_t bytes)
{
    child_setup setup = traced_with_error(connection::file);
    setup.file_size = bytes;
    return setup;
}

const std::vector<lost_trace> lost_traces = {
    {"error_full", traced_with_error(connection::file, "/dev/full")},
    {"error_over_the_file_size_limit", traced_with_error_limited(100)},
    {"error_closed", traced_with_error(connection::closed)},
    {"error_reader_gone", traced_with_error(connection::unread_pipe)},
};

class lost_trace_run : public testing::TestWithParam<std::tuple<std::string, lost_trace>> {};

TEST_P(lost_trace_run, keeps_the_result_and_exits_1)
{
    const auto& [program, row] = GetParam();
    const outcome plain = run_program(program, sound_input(program));
    const outcome run = run_with_own_files(program, sound_input(program), row.setup);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(run.status, 1);
}

INSTANTIATE_TEST_SUITE_P(table, lost_trace_run,
                         testing::Combine(testing::ValuesIn(programs), testing::ValuesIn(lost_traces)),
                         [](const testing::TestParamInfo<lost_trace_run::ParamType>& test) {
                             return std::get<0>(test.param) + "_" + std::get<1>(test.param).name;
                         });

// ---- Memory running out ---------------------------------------------------------------
//
// Not in the sanitizers' build: AddressSanitizer maps terabytes of shadow memory at start
// and reports, not throws, when an allocation fails, so no address-space limit can show
// this there.
#ifndef PROGRAMS_UNDER_ASAN

// Room for the program itself and its buffers, far from enough for the nodes of the long
// numbers below: some 48 MB of them.
constexpr rlim_t address_space = 32 << 20;

struct long_input {
    const char* program;
    std::string typed;
    std::string prompts;      // what standard output begins with
    std::string result_label; // never written: no partial sum
};

void PrintTo(const long_input& row, std::ostream* os) { *os << row.program; }

const std::vector<long_input> long_inputs = {
    {"numchain", repeated("1234567890", 150000) + "\n" + repeated("9876543210", 150000) + "\n",
     "\n  please enter number(A): \n  please enter number(B): ", "A+B="},
    // The ring fills up while the first number is still being entered.
    {"numring", repeated("123 456 789 ", 500000) + "-1\n1 -1\n",
     "\n  enter first number(-1) to End:\n\n  one block(3 digit):", "sum of two number"},
};

class out_of_memory : public testing::TestWithParam<long_input> {};

TEST_P(out_of_memory, is_reported_and_no_sum_is_written)
{
    const long_input& row = GetParam();
    child_setup setup;
    setup.address_space = address_space;
    const outcome run = run_program(row.program, row.typed, setup);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string(row.program) + ": out of memory\n");
    EXPECT_EQ(run.out.rfind(row.prompts, 0), 0u);
    EXPECT_EQ(run.out.find(row.result_label), std::string::npos);
    // With the trace, the report is still the last line: nothing of the trace follows it.
    setup.arguments = {"--trace"};
    const outcome traced = run_program(row.program, row.typed, setup);
    EXPECT_EQ(traced.status, 1);
    const std::string report = std::string(row.program) + ": out of memory\n";
    ASSERT_GE(traced.err.size(), report.size());
    EXPECT_EQ(traced.err.substr(traced.err.size() - report.size()), report);
}

INSTANTIATE_TEST_SUITE_P(table, out_of_memory, testing::ValuesIn(long_inputs),
                         [](const testing::TestParamInfo<long_input>& test) {
                             return std::string(test.param.program);
                         });

// Memory may run out as the program starts, before its dialogue: while its standard
// streams are made, too. The report names the program all the same. Limits from 6 to 40 MB
// in steps of 200 kB meet that moment for each program; below them the loader fails, and
// says so in its own words.
class out_of_memory_at_start : public testing::TestWithParam<std::string> {};

TEST_P(out_of_memory_at_start, is_reported_with_the_program_name)
{
    const std::string& program = GetParam();
    int reports = 0;
    for (rlim_t kilobytes = 6000; kilobytes <= 40000; kilobytes += 200) {
        child_setup setup;
        setup.address_space_from_start = kilobytes * 1024;
        setup.under_wrapper = false;
        const outcome run = run_program(program, sound_input(program), setup);
        ASSERT_FALSE(run.timed_out);
        if (run.err.find("out of memory") == std::string::npos)
            continue;
        ++reports;
        EXPECT_EQ(run.err, program + ": out of memory\n") << "under " << kilobytes << " kB";
        EXPECT_EQ(run.status, 1);
    }
    EXPECT_GT(reports, 0) << "no limit met the program's start";
}

INSTANTIATE_TEST_SUITE_P(table, out_of_memory_at_start, testing::ValuesIn(programs),
                         [](const testing::TestParamInfo<std::string>& test) { return test.param; });
#endif

} // namespace
