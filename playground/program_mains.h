// The eight programs' mains and sources, each in the namespace of its program: the
// playground's build puts each program's source in one (numchain::main), so that the eight
// stand side by side in one module, and builds in its sources for the trace
// (numchain::sources, made by trace/page/embed.cmake).
#pragma once

#include "embedded_files.h"

// Declares the main and the sources of one program, in the program's namespace.
#define PLAYGROUND_PROGRAM(name)                                                                             \
    namespace name {                                                                                         \
    int main(int argc, char* argv[]);                                                                        \
    extern const embedded_files sources;                                                                     \
    }

PLAYGROUND_PROGRAM(numchain)
PLAYGROUND_PROGRAM(numring)
PLAYGROUND_PROGRAM(rpnsplit)
PLAYGROUND_PROGRAM(pntoalg)
PLAYGROUND_PROGRAM(rpntoalg)
PLAYGROUND_PROGRAM(flatrpn)
PLAYGROUND_PROGRAM(algtopn)
PLAYGROUND_PROGRAM(algtorpn)

#undef PLAYGROUND_PROGRAM
