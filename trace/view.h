// A view of the trace: something that shows the record (record.h) as it is made, or
// once the run has ended.
//
// The trace calls every view in the order they were added, each time the record grows:
// a phase opened, a step kept. The steps a view is given are the steps shown: of a phase
// of more than head_steps + tail_steps steps, its first head_steps as they are taken, and
// its last tail_steps when the phase ends, the first of them with left_out_before set.
// At the end of the run every view gets the record as kept, for a view that writes a
// file. A view never reaches back into the program: all it knows is in the record.
#pragma once

#include "record.h"

#include <memory>
#include <vector>

class trace_view {
public:
    virtual ~trace_view() = default;

    // record.phases.back() has just opened. Its steps_taken and left_out are final once
    // the next phase opens or the run ends.
    virtual void phase_opened(const trace_record& /*record*/) {}

    // record.steps.back() is kept.
    virtual void step_kept(const trace_record& /*record*/) {}

    // The run has ended, or a failure ends it: the record is complete, every phase closed
    // and the dialogue kept up to the end. `failed` is true after a failure was reported
    // on standard error, which must then stay its last line.
    virtual void run_ended(const trace_record& /*record*/, bool /*failed*/) {}
};

// The trace on standard error, as --trace and --step show it: a line for each phase and
// for each step shown, and with --step a key awaited after each step.
std::unique_ptr<trace_view> make_terminal_view(bool stepping);

// The views that write a file when the run ends: --trace-json=FILE, the record as JSON,
// and --trace-html=FILE, the page to step through in a browser (trace/page/file_views.cpp).
// Each FILE the command line named is opened now, and its view added to `views`. A FILE
// that cannot be written, or one FILE named by both, ends the program before the
// dialogue starts: "PROG: FILE: reason", status 2. A file that cannot be written at the
// end is reported the same way, with status 1; the dialogue's own output is complete by
// then. How each file is written is trace_file's (trace_file.h).
void add_file_views(std::vector<std::unique_ptr<trace_view>>& views);

// A trace of its own with one view, for a test: its steps are taken as a program's are,
// with no dialogue watched, until end_trace_run ends it; another may start then.
void start_trace(std::unique_ptr<trace_view> view);
void end_trace_run();
