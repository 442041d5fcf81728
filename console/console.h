// The text console that every program talks through.
//
// Text goes out through std::cout and lines come in through std::cin, as usual, on the
// buffers of standard_streams.h. This module adds what the standard library lacks:
// clearing the screen, waiting for a key without echo, and the two line reads the
// programs use.
//
// The dialogue is interactive when standard input and standard output are both
// terminals. Otherwise, in a pipe, a script or with output to a file, nothing is cleared
// and no key is awaited, so standard output holds exactly what a program writes.
#pragma once

#include <climits>
#include <ios>
#include <string>

// Characters in this system are signed 8-bit values: codes 128 to 255 read as -128 to -1.
// Plain char is signed on some platforms and unsigned on others, so every character
// the programs compare or compute with is declared signed char.
static_assert(CHAR_BIT == 8, "characters are 8-bit");

// Whether standard input and standard output are both terminals.
bool interactive();

// Whether the locale's characters are UTF-8, as the terminal is taken to show them; with
// any other locale a byte is one character. Known once the program has started.
bool utf8_locale();

// Blanks the screen and homes the cursor. Writes nothing unless the dialogue is
// interactive and the terminal understands escape sequences (TERM set, not empty and not
// "dumb").
void clrscr();

// Flushes std::cout, then waits for one key, unechoed, and discards it. Returns at once
// when the dialogue is not interactive or standard input has reached its end. Only a key
// pressed after the wait began counts: what was typed ahead is discarded, and so is the
// rest of a key that sends several bytes. While it waits, "(press a key)" stands after
// the cursor; it is erased before getch returns. The terminal's modes are restored
// before it returns, and also when the program is interrupted or suspended while it
// waits; signals that were ignored stay ignored.
void getch();

// A wait for one key that gives the key back, for a caller that acts on it, such as the
// wait of --step after each step of the trace: as getch, with `hint` shown in place of
// "(press a key)", but what std::cin has read and not handed on stays for the dialogue.
// Type-ahead that the terminal still holds is discarded all the same. Gives the bytes the
// key sent, all the bytes of a paste, or nothing when no key can be awaited.
std::string wait_for_key(const char* hint);

// With standard input a terminal, whatever standard output is, the two reads below take
// each line from the line editor (line_editor.h), and a line typed there is read as the
// same line piped in would be.

// Reads as std::cin.get(buffer, limit, '\n') does: at most limit - 1 characters, up to
// but not including the line end, which stays unread; a NUL follows the last character
// taken, and the bytes behind it keep their contents. At the end of input the buffer
// holds what was read before it, possibly nothing.
void get_line(signed char* buffer, std::streamsize limit);

// Reads one whole line of any length into `line`, without its line end. A last line
// without a line end counts as a line. Gives false when the input ended before a line.
bool read_line(std::string& line);
