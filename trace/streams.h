// How the trace stands beside the dialogue: what standard output and standard input carry
// is noted into the record's dialogue, and the trace's own lines go to standard error.
#pragma once

#include "record.h"

#include <cstddef>
#include <string>

// Puts watches between std::cout and std::cin and their buffers; `dialogue` gets each
// stretch as it completes, after `steps_before` steps shown.
void watch_dialogue(trace_record& record);
// Ends the watches: the last stretches go into the record and the streams get their own
// buffers back.
void end_dialogue_watch();
// Notes what standard input has handed on since the last look; a stretch open across a
// step ends at its next byte.
void note_input();
// A step is taken: the stretch of the dialogue open ends, and what came since the step
// before stands before it. A step past the first head_steps of its phase, `number` in
// it, is held with that dialogue until the phase ends and its last steps are recorded.
void dialogue_at_step(long number);
// The step `number` of its phase is recorded next: the dialogue before it goes into the
// record first. `first` is set for the first of a phase's last steps, recorded as the
// phase ends, which the dialogue of the steps left out before it also stands before.
void dialogue_before_recorded(long number, bool first);
// The bytes standard output has received so far.
extern std::size_t output_bytes;
inline std::size_t output_length() { return output_bytes; }
// Starts anew what phase_output gives, as a phase opens.
void output_phase_begins();
// What standard output has received since the phase opened, kept while `keep_phase_output`.
extern bool keep_phase_output;
const text_keeper& phase_output();

// Whether standard output and standard error go to one place, with a line of the
// dialogue open there, so that a line of the trace must start on a fresh one.
bool dialogue_line_open();
void dialogue_line_ended();

// Writes to standard error through the console's one writer. A failure (full, closed,
// its reader gone, over a size limit) kills nothing: SIGPIPE and SIGXFSZ are held off,
// and false comes back.
bool write_to_standard_error(const std::string& text);
