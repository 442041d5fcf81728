// Runs a built program as a user would in a pipe: the given text on its standard input,
// everything it writes collected byte for byte.
#pragma once

#include <chrono>
#include <string>

struct outcome {
    std::string out;       // all of standard output
    std::string err;       // all of standard error
    int status = -1;       // the exit status, or 128 + the signal's number if one ended it
    bool timed_out = false; // the program was still running at the time limit and was killed
};

// Starts the program `name` from the build's program folder with `input` piped into it,
// and waits for it to end, for at most `limit`.
outcome run_program(const std::string& name, const std::string& input,
                    std::chrono::milliseconds limit = std::chrono::seconds(20));

// The full path of the built program `name`.
std::string program_path(const std::string& name);

// `count` NUL characters: the fill that result buffers are written with.
inline std::string nuls(std::size_t count) { return std::string(count, '\0'); }
