// STUB, to be replaced by the shared command line.
#include "trace_option_stub.h"

#include "trace.h"

#include <cstring>

trace_mode requested_trace = trace_mode::off;

void take_trace_option(int argc, char* argv[])
{
    if (argc < 2)
        return;
    if (std::strcmp(argv[1], "--trace") == 0)
        requested_trace = trace_mode::trace;
    else if (std::strcmp(argv[1], "--step") == 0)
        requested_trace = trace_mode::step;
    if (requested_trace != trace_mode::off)
        start_trace();
}
