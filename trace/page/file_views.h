// The views of the trace that write a file when the run ends: --trace-json=FILE, the
// record as JSON, and --trace-html=FILE, the page to step through in a browser.
#pragma once

#include "view.h"

#include <memory>
#include <vector>

// Opens each FILE the command line named and adds its view (view.h) to `views`. A FILE that cannot
// be written, or one FILE named by both, ends the program before the dialogue starts:
// "PROG: FILE: reason", status 2. A file that cannot be written at the end is reported the
// same way, with status 1; the dialogue's own output is complete by then. How each file is
// written is trace_file's (trace_file.h).
void add_file_views(std::vector<std::unique_ptr<trace_view>>& views);
