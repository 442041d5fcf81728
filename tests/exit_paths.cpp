// A program with the ways out that the check at exit must cover, none of them through
// finish_program: it writes a line, then ends as its one line of input names.
//
//   return   returns 0 from main
//   exit     calls std::exit(0)
//   lost     marks a stream besides standard output lost, then returns 0

#include "console.h"
#include "program.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char* argv[])
try {
    start_program(argc, argv,
                  {"exit_paths", "Write a line, then end as the input says.",
                   "It reads one line, the way it ends: return, exit or lost."});
    std::string way;
    read_line(way);
    std::cout << "a result\n";
    if (way == "exit")
        std::exit(0);
    if (way == "lost")
        mark_output_lost();
    return 0;
} catch (...) {
    return report_failure();
}
