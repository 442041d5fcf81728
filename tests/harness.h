// Runs a built program as a user would in a pipe: the given text on its standard input,
// everything it writes collected byte for byte.
//
// Two environment variables change how it runs:
//   RUN_UNDER       a command, split at blanks, that starts the program, as in
//                   RUN_UNDER="valgrind -q --error-exitcode=86"; a run exactly like one
//                   made under it before (program, arguments and input) goes without it,
//                   as it could show the wrapper nothing new
//   RUN_UNDER_SHARE k/n  with RUN_UNDER: of the runs that it would start, this process
//                   starts under it only those whose hash leaves k when divided by n, so
//                   that n processes running the same tests share the wrapped runs
//   FUZZ_SEED_DIR   a folder where every input of up to 4 KiB is saved, as
//                   FUZZ_SEED_DIR/<program>/<hash of the input>, to start a fuzzer from
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/resource.h>

struct outcome {
    std::string out;        // all of standard output
    std::string err;        // all of standard error
    int status = -1;        // the exit status, or 128 + the signal's number if one ended it
    bool timed_out = false; // the program was still running at the time limit and was killed
};

// How long a run may take before it counts as hung: far longer than any run here takes,
// also under valgrind on a busy machine, which may stretch a run of seconds many times.
constexpr std::chrono::seconds run_limit{60};

// Starts the program `name` from the build's program folder with `input` piped into it,
// and waits for it to end, for at most `limit`.
outcome run_program(const std::string& name, const std::string& input,
                    std::chrono::milliseconds limit = run_limit);

// Where one of the child's standard streams goes, when not to the usual pipe.
enum class connection {
    pipe,        // the pipe that run_program feeds or drains
    closed,      // no such descriptor at all
    file,        // the file named beside it, opened for reading, or for writing as `>` opens it
    appended,    // the file named beside it, opened for writing as `>>` opens it
    unread_pipe, // a pipe whose reading end is closed before the program starts
};

// How to start the child, for the tests of the command line and of failing streams.
struct child_setup {
    std::vector<std::string> arguments; // after the program's name
    connection input = connection::pipe;
    const char* input_file = nullptr;
    connection output = connection::pipe;
    const char* output_file = nullptr;
    connection error = connection::pipe; // standard error, collected into outcome::err
    const char* error_file = nullptr;
    bool ignore_sigpipe = false;          // otherwise SIGPIPE takes its default action in the child
    rlim_t address_space = RLIM_INFINITY; // RLIMIT_AS, set before the first byte of input
    rlim_t file_size = RLIM_INFINITY;     // RLIMIT_FSIZE in bytes (ulimit -f), set as RLIMIT_AS is
    // RLIMIT_AS from the program's first instruction on (ulimit -v), set by prlimit(1),
    // which starts it
    rlim_t address_space_from_start = RLIM_INFINITY;
    bool under_wrapper = true; // false: never under RUN_UNDER
};

outcome run_program(const std::string& name, const std::string& input, const child_setup& setup,
                    std::chrono::milliseconds limit = run_limit);

// Runs `program` with `typed` on its standard input and checks the run as expect_outcome
// does.
void expect_run(const std::string& program, const std::string& typed, const std::string& written, int status);

// Checks a finished run of `program` on `typed`: it ended in time, wrote exactly `written`,
// and ended with `status`; standard error stays empty but for a non-zero status, which
// one line starting "program: " explains. Whatever is wrong is told in one report: what
// was typed, then the expected and the actual output, escaped so that every byte shows;
// a long text only around its first difference. Under RUN_UNDER the report says so, as
// the memcheck runs check every table a second time.
void expect_outcome(const std::string& program, const std::string& typed, const outcome& run,
                    const std::string& written, int status);

// `text` as a C++ string literal: a NUL, a line end or a byte above 127 shows as its
// escape. A text longer than `limit` shows its first and last bytes and its length.
std::string quoted(const std::string& text, std::size_t limit = 160);

// Runs `name` on every prefix of `typed`, from nothing to all of it, as if the input ended
// there: mid-line, mid-number, before the last line end. Expects each run to end within
// the time limit, with no sanitizer report, and with the status that `status_for` gives
// for that prefix; by default 0, as for a program that goes on with what it read.
void expect_every_cut_ends(
    const std::string& name, const std::string& typed,
    const std::function<int(const std::string& cut)>& status_for = [](const std::string&) { return 0; });

// Runs `name` on `typed` with --trace and without it. Standard output and the status must
// be the same byte for byte; standard error must hold all that it held without the
// option, and the trace, unless the run ended before its first step. Under RUN_UNDER
// the plain run, which does nothing that the traced one does not, goes without it but
// for a program's first.
void expect_trace_changes_nothing(const std::string& name, const std::string& typed);

// A golden trace: what is typed, and what --trace writes to standard error after its
// legend, which is the same for every program. The golden names the lines of code by
// their text, not their numbers: numchain.cpp:«append(sum, s, l);», a line's text
// without the blanks at its ends, cut to 40 characters and …; "#2" after it for the
// second line of the file that reads so; "+3" after it for statements that run on three
// lines more. So the goldens hold when code moves, and fail when a step names another line.
struct traced_run {
    const char* name; // names the row in the test's report
    std::string typed;
    std::string trace;
};

inline void PrintTo(const traced_run& row, std::ostream* os) { *os << row.name; }

const std::string trace_legend =
    "trace: each step the code takes, with its line of code; \u00b7 is a NUL; a stack is drawn "
    "bottom first; of a phase of more than 50 steps, the first 40 and the last 10 are shown\n";

// Runs `name` on the row's input with --trace and checks every byte of standard error.
void expect_trace(const std::string& name, const traced_run& row);

// `trace` with each place it names (numchain.cpp:57, numchain.cpp:73-75) written with
// the text of its first line, as a golden names it.
std::string lines_as_text(const std::string& trace);

// "numchain.cpp:57": the place of the line of `file` whose text is `text` (the first of
// them, or with "#2" after the text, the second), as a step names it. No such line fails
// the test that asks.
std::string place_of(const std::string& file, const std::string& text);

// Every byte of the file `name`; empty for a file that cannot be read.
std::string contents_of(const std::string& name);

// The full path of the built program `name`.
std::string program_path(const std::string& name);

// The eight programs' names, as tools/programs.txt lists them.
const std::vector<std::string>& listed_programs();

// `count` NUL characters: the fill that result buffers are written with.
inline std::string nuls(std::size_t count) { return std::string(count, '\0'); }

// a + b, for two texts of decimal digits, added one column at a time: as many digits as
// the longer has, and one more for a carry out of the last column. A road to the sum
// independent of the adders' groups of three.
std::string column_sum(const std::string& a, const std::string& b);

// `text`, `count` times over.
inline std::string repeated(const std::string& text, int count)
{
    std::string all;
    for (int k = 0; k < count; ++k)
        all += text;
    return all;
}

// A Latin-1 locale, made with localedef in a folder of its own for as long as it lives;
// LOCPATH names the folder to a program. Its sources are Debian's package locales.
class latin1_locale {
public:
    latin1_locale();
    ~latin1_locale();
    latin1_locale(const latin1_locale&) = delete;
    latin1_locale& operator=(const latin1_locale&) = delete;

    bool made() const { return made_; }
    const std::string& folder() const { return folder_; }

    static constexpr const char* name = "en_US.ISO-8859-1";

private:
    std::string folder_;
    bool made_ = false;
};
