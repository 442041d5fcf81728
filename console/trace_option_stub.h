// STUB, to be replaced by the shared command line: the one option the trace needs.
// Until the command line is parsed in one place, each program hands its arguments here.
#pragma once

enum class trace_mode { off, trace, step };
extern trace_mode requested_trace; // set by --trace / --step; off by default

// Sets requested_trace from a first argument of --trace or --step; ignores anything else.
void take_trace_option(int argc, char* argv[]);
