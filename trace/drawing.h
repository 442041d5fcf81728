// How the terminal view draws values, pictures and steps, one line each. The record's
// `text` of a step is its line, so every view can show the same words.
#pragma once

#include "record.h"

#include <string>

// A character quoted, its control codes and codes 128 to 255 escaped: '+', '\0', '\x1b'.
std::string quoted_character(signed char c);
// A character as one cell of a drawing: as it is, NUL as ·, anything else escaped.
void draw_cell(std::string& out, signed char c);
// A text in double quotes, its bytes as cells, a quote or backslash escaped; a long one as
// its head, the count, its tail.
std::string quoted_text(const long_text& text);

// start1 -> [789] -> [456]<-p -> [123]<-last1 -> null, or list1: [head 3] <-> [111] <-> (head),
// or a stack bottom first, [+*], padded to a column, or a buffer's cells.
std::string drawn_picture(const structure_picture& picture);

// The step's line: its values, the structures it drew and its operation.
std::string step_line(const trace_step& step, const std::vector<const structure_picture*>& drawn);

// "numchain.cpp:58", or for statements over several lines "numchain.cpp:74-76"
std::string short_place(const source_place& place);
