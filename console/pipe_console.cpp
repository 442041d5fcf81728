// The console for a build without a terminal, such as the programs compiled for a web
// page: the dialogue runs as it does in a pipe. Nothing is cleared, no key is awaited and
// no line editor starts, so nothing of termios or libedit is needed. It stands in for
// console.cpp and line_editor.cpp, with the same declarations (console.h, line_editor.h).
#include "console.h"

#include "line_editor.h"

#include <iostream>
#include <string>

bool interactive() { return false; }

void clrscr() {}

void getch() { std::cout.flush(); }

std::string wait_for_key(const char*)
{
    std::cout.flush();
    return "";
}

void get_line(signed char* buffer, std::streamsize limit)
{
    // The char types may alias one another, so the signed buffer can be read into as is.
    std::cin.get(reinterpret_cast<char*>(buffer), limit, '\n');
}

bool read_line(std::string& line) { return static_cast<bool>(std::getline(std::cin, line)); }

void start_line_editor() {}

bool line_editor_started() { return false; }

bool line_editor_draws_on_standard_output() { return false; }

bool edit_line(const std::string&, std::string&) { return false; }

void discard_typed_ahead() {}

void restore_terminal_modes() {}
