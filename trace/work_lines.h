// The lines of the statements that a step of the trace names: those that did the work,
// just above the TRACE that reports it.
//
//     sum = static_cast<std::int16_t>(q->info + p->info + carry);   <- first
//     carry = static_cast<std::int16_t>(sum / 1000);
//     append(sum, &start3, &last3);                                  <- last
//     TRACE("a column", sum, carry);
//
// They are found in the program's own source, once for each TRACE, so that neither the
// TRACE nor the line a compiler gives to a call that spans lines decides them: g++ names
// the first line of such a call, clang the last.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct line_range {
    int first;
    int last;
};

// The code of a program's source file, line by line, read once for all its TRACEs.
class source_listing {
public:
    explicit source_listing(std::string_view source);

    // The first line of the call of `macro` (TRACE, TRACE_PHASE) that spans `line`, its
    // first or its last: the nearest line at or above it where the call begins.
    int call_line(int line, std::string_view macro) const;

    // The statements that the TRACE on `line` names: going up from it, the statement just
    // above (a block as a whole, with the line that opens it), then every simple statement
    // before that, up to a blank or comment line, a block's opening or end, or a line of
    // the trace. Comment lines just above the TRACE are passed over. A TRACE first in its
    // block, or alone under an if, names the line that opens the block; one with nothing
    // above it, itself.
    line_range work_lines(int line) const;

private:
    struct listed_line {
        std::string code;          // without its comment
        bool comment_only = false; // no code, but a comment
    };
    const listed_line& line_at(int n) const; // from 1; a blank one outside the file
    const std::string& code(int n) const { return line_at(n).code; }
    char last_character(int n) const;
    int statement_start(int end) const; // of the statement that ends on line `end`
    int block_start(int end) const;     // of the block whose closing brace ends line `end`
    bool of_the_trace(int n) const;

    std::vector<listed_line> lines_;
};
