// The command line that every program shares: GNU-style options, parsed in one place.
//
//   -h, --help   what the program does, how to run it, its options and exit statuses
//   --version    the program, the project and its version, the copyright and the licence
//   --trace, --step, --trace-json=FILE, --trace-html=FILE   the trace (trace/)
//
// Anything else, an operand included, is a usage error: a message on standard error and
// exit status 2. Without arguments a program runs its dialogue as it always has.
#pragma once

#include <string>

// How a program presents itself on its --help page and in its messages.
struct program_description {
    const char* name;    // the program's own name, whatever file it was started from
    const char* purpose; // one sentence: what the program does
    // Two or three lines: what the dialogue reads, and what it ignores or refuses.
    const char* input;
    // The one reason, besides a failure, for exit status 1; nullptr when there is none.
    const char* early_end = nullptr;
};

// The trace of the structures on standard error, as the options ask for it.
enum class trace_mode { off, trace, step };
extern trace_mode requested_trace; // set by --trace / --step; off by default

// The files that --trace-json=FILE and --trace-html=FILE name, for the trace written as
// JSON and as a page; nullptr when not asked for.
extern const char* requested_trace_json;
extern const char* requested_trace_html;

// The running program's name, as its messages give it: "" until named.
const char* program_name();

// Names the running program for its messages, before anything can fail.
void name_program(const char* name);

// `argument` between quotes as a message shows it: a byte that is not a printable ASCII
// character is written as its escape, \x1b, as the trace shows characters, so that no
// argument can drive the terminal that the message goes to; a backslash is doubled, so
// that the escapes stay unambiguous, and a quote is written '\'' as a shell would take
// it, so that "it's" shows as 'it'\''s' and no name can be read as ending early.
std::string quoted_argument(const std::string& argument);

// A file's name as a message shows it: as it is when it is printable ASCII without a blank,
// quote or backslash, "page.html"; otherwise quoted as above, an empty name as ''.
std::string file_name_shown(const std::string& name);

// Reads the options in argv, `program` named by name_program already. Gives true when they asked a question
// (--help, --version) whose answer now stands in std::cout, and the program should end. A usage error is
// reported on standard error and ends the program with status 2 at once.
bool answer_command_line(int argc, char* argv[], const program_description& program);
