// Typed lines at a terminal, read through libedit: a line of any length, edited with the
// keys a shell gives (arrows, Home and End, Backspace, Ctrl-U, Ctrl-W, Ctrl-R, Up and Down
// for the lines typed earlier in the run).
//
// A terminal in its usual, canonical mode keeps at most 4095 characters of a typed line
// and drops the rest without a word. So for the whole dialogue the terminal stays out of
// canonical mode, and the editor takes every byte, a paste of any length included, also
// one that arrives before its prompt. What arrives before the program has started meets
// the terminal's canonical mode still, and nothing here can bring back what it dropped.
// The modes the program found are put back on every way out: the end of the program,
// Ctrl-C and the other signals that end it, and Ctrl-Z, after which `fg` brings back the
// terminal's dialogue modes, the prompt and the line typed so far.
//
// The editor reads the terminal only, whatever standard output is: it draws on the
// terminal that standard input reads, opened by its name, so that with output to a file,
// a pipe or a pager a typed line is whole too, and standard output holds exactly what the
// program writes. Standard input from a pipe or a file never reaches it: there every
// byte, NUL, CR and bytes above 127 included, is read as it comes.
#pragma once

#include <string>

// Takes over the terminal for the dialogue, when standard input is a terminal; does
// nothing otherwise, and nothing after the first call.
void start_line_editor();

// Whether lines are read through the editor.
bool line_editor_started();

// Whether the editor draws where standard output writes, the same terminal: then the
// text of the line before a read is drawn by the editor, as its prompt, and by nothing
// else. Otherwise standard output takes all that the program writes, and the editor draws
// the prompt on its own terminal.
bool line_editor_draws_on_standard_output();

// Reads one line typed after `prompt`, the text that stands on the line before the
// cursor: the editor draws it again when it must (after Ctrl-Z and fg). Gives the line
// with its line end, as Enter ended it, and enters it into the run's history. Gives false
// at the end of input: Ctrl-D on an empty line.
bool edit_line(const std::string& prompt, std::string& line);

// Drops what the terminal has sent and the editor has not read yet, as a key wait drops
// the type-ahead that the terminal holds.
void discard_typed_ahead();

// Puts the terminal back in the modes the program found. Safe in a signal handler.
void restore_terminal_modes();
