// How the trace stands beside the dialogue: what standard output and standard input carry
// is noted into the record's dialogue, and the trace's own lines go to standard error.
#pragma once

#include "ends_keeper.h"
#include "record.h"

#include <cstddef>

// A stretch of one stream, up to and including a line end, or up to where the other
// stream takes over or a step is taken, made in place as its bytes come.
struct dialogue_stretch {
    dialogue_entry::stream from = dialogue_entry::stream::out;
    text_keeper text;
};
// The stretches between two steps: the first and last 10 of them, and the count between,
// so that no input makes a group grow without bound.
using dialogue_group = ends_keeper<dialogue_stretch, 10, 10>;

// Puts watches between std::cout and std::cin and their buffers, once for the program.
void watch_dialogue();
// Notes what standard input has handed on since the last look.
void note_input();
// Whether standard input holds nothing more to read, all of it noted: the next read asks
// for more, which ends the trace's steady steps (trace.h) first.
bool input_exhausted();
// The stretch open, in the group of the journal's step to come, if any; it ends as the
// other stream takes over, and before a step moves the journal on.
extern dialogue_stretch* open_stretch;
void end_open_stretch();
// Writes the stretches of `group` into the record's dialogue, before the step recorded
// next, and empties it.
void place_dialogue(dialogue_group& group, trace_record& record);

// The bytes standard output has received so far.
extern std::size_t output_bytes;
// What standard output has received since the phase opened, kept while `keep_phase_output`.
extern bool keep_phase_output;
extern text_keeper phase_output;

// Whether standard output and standard error go to one place, with a line of the
// dialogue open there, so that a line of the trace must start on a fresh one: the trace
// starts it, and the line counts as ended.
bool dialogue_line_ended_here();
