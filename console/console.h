// The text console that every program talks through.
//
// Text goes out through std::cout and lines come in through std::cin, as usual. This
// module adds what the standard library lacks: clearing the screen, waiting for a key
// without echo, and the two line reads the programs use.
//
// At a terminal the dialogue is interactive. In a pipe or a script nothing is cleared
// and no key is awaited, so standard output holds exactly what a program writes.
#pragma once

#include <climits>
#include <ios>
#include <string>

// Characters in this system are signed 8-bit values: codes 128 to 255 read as -128 to -1.
// Plain char is signed on some platforms and unsigned on others, so every character
// the programs compare or compute with is declared signed char.
static_assert(CHAR_BIT == 8, "characters are 8-bit");

// Blanks the screen and homes the cursor. Writes nothing unless standard output is a
// terminal that understands escape sequences (TERM set and not "dumb").
void clrscr();

// Flushes std::cout, then waits for one key, unechoed, and discards it. Returns at once
// when standard input is not a terminal. The terminal's modes are restored before it
// returns, and also when the program is interrupted or suspended while it waits.
// Text that std::cin has already buffered stays there.
void getch();

// Waits for a key as getch does, but writes nothing of the trace first: the wait of
// --step after each step.
void wait_for_key();

// Reads as std::cin.get(buffer, limit, '\n') does: at most limit - 1 characters, up to
// but not including the line end, which stays unread; a NUL follows the last character
// taken, and the bytes behind it keep their contents. At the end of input the buffer
// holds what was read before it, possibly nothing.
void get_line(signed char* buffer, std::streamsize limit);

// Reads one whole line of any length into `line`, without its line end. A last line
// without a line end counts as a line. Gives false when the input ended before a line.
bool read_line(std::string& line);
