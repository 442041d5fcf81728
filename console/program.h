// How every program starts and ends, so that each main reads as its dialogue alone:
//
//   int main(int argc, char* argv[])
//   try {
//       start_program(argc, argv, {"numchain", "Add two ..."});
//       ... the dialogue ...
//       return finish_program(0);
//   } catch (...) {
//       return report_failure();
//   }
//
// A read or write that fails, or memory running out, ends the program with one line on
// standard error, "numchain: cannot read standard input: Is a directory", and status 1.
//
// The standard streams are checked once more as the program exits, however it exits: by
// returning from main, through std::exit, with or without finish_program. What standard
// output still holds is written then, and a write that fails is reported as above, with
// status 1. The check is registered with std::atexit in start_program, before the trace
// starts, so that what the trace registers at exit runs first and its last writes are
// checked too.
#pragma once

#include "command_line.h"

// Answers the command line (--help, --version and usage errors end the program there) and
// puts the standard streams on buffers that report their failures.
void start_program(int argc, char* argv[], const program_description& program);

// Writes out what standard output still holds, so that a failure to write it is reported,
// and at a terminal ends the last line, so that the shell's prompt stands on its own.
// Gives `status`.
int finish_program(int status);

// Reports the exception being handled on standard error, writes nothing more to standard
// output, and gives the exit status 1. For use in a catch block only.
int report_failure();

// A stream besides standard output (the trace's standard error, a trace file) could not
// be written: the exit status becomes 1, with no message, since the stream that lost the
// writes is the one a message would go to. The dialogue goes on to its end.
void mark_output_lost();

// Writes "PROG: `problem`" as a line of its own on standard error: at a terminal the line
// that standard output left open is ended first. A problem too long for one write keeps
// its two ends, around "...".
void report(const char* problem);

// Writes "PROG: `subject`: `reason`" as above. However long `subject` is, the line ends with
// the reason: a subject too long for one write gives way to "..." in its middle.
void report(const char* subject, const char* reason);

// Calls `hook` just before report writes, with standard output flushed, so that what
// another writer of standard error still holds (the trace's last steps) stands before
// the report, which stays the last line.
void before_each_report(void (*hook)());

// Whether a report stands on standard error, which must stay its last line.
bool failure_reported();
