#include "line_editor.h"

#include "standard_streams.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

#include <fcntl.h>
#include <histedit.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminal's modes as the program found them, to be put back on every way out; the
// signal handlers read them, so they are set once, before any handler is installed.
termios found_modes;
// The dialogue's modes between lines: the modes found, less canonical mode and echo, so
// that type-ahead waits unechoed in the terminal, unlimited in length, until the editor
// draws it after its prompt. While a line is edited, libedit's own modes hold.
termios dialogue_modes;
termios editing_modes;
bool editing_modes_known = false;
volatile std::sig_atomic_t editing = 0; // a line is being edited

EditLine* editor = nullptr;
HistoryW* history_of_the_run = nullptr;
// The terminal that standard input reads, where the editor draws: its prompt, the echo
// of what is typed, the editing. Standard output may go elsewhere, a file or a pipe, and
// holds exactly what the program writes.
int terminal_fd = -1;
FILE* terminal_stream = nullptr; // the same, for libedit
bool terminal_is_standard_output = false;
std::string current_prompt;
int read_error = 0; // errno of a failed read of the terminal, for the report

volatile std::sig_atomic_t continued = 0; // SIGCONT came: draw the prompt and line again
volatile std::sig_atomic_t resized = 0;   // SIGWINCH came: the editor learns the new width

void write_to_terminal(const char* bytes, std::size_t count)
{
    [[maybe_unused]] const ssize_t ignored = write(terminal_fd, bytes, count);
}

void install(int signal_number, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
}

// Lets the signal take its default action now, not after the handler returns.
void deliver_by_default(int signal_number)
{
    install(signal_number, SIG_DFL);
    sigset_t this_signal;
    sigemptyset(&this_signal);
    sigaddset(&this_signal, signal_number);
    sigprocmask(SIG_UNBLOCK, &this_signal, nullptr);
    raise(signal_number);
}

// Whether the cursor stands after text on its line: that of a prompt or a line being
// typed, or what the program wrote last. Only memory is read, as befits a signal handler.
bool line_under_way()
{
    if (editing == 0)
        return output_column() != 0;
    const LineInfoW* line = el_wline(editor);
    return !current_prompt.empty() || line->buffer != line->lastchar;
}

// Ctrl-C, Ctrl-\, a hang-up or a kill: the line under way is ended, so that what the
// shell or make writes next stands on a line of its own; the terminal goes back to the
// shell's modes, and the signal ends the program as it would have.
void on_ending_signal(int signal_number)
{
    if (line_under_way())
        write_to_terminal("\r\n", 2);
    restore_terminal_modes();
    deliver_by_default(signal_number);
}

// Ctrl-Z: the shell gets its modes back while the program is stopped; after fg the
// program takes the modes it had again, and the editor draws its line again.
void on_stop(int signal_number)
{
    const int saved_errno = errno;
    termios modes_now;
    const bool known = tcgetattr(STDIN_FILENO, &modes_now) == 0;
    restore_terminal_modes();
    deliver_by_default(signal_number); // stops here until the program is continued
    install(signal_number, on_stop);
    if (known)
        tcsetattr(STDIN_FILENO, TCSANOW, &modes_now);
    continued = 1;
    errno = saved_errno;
}

// A stop from outside (SIGSTOP) takes no handler, and the shell may have put its own
// modes on the terminal meanwhile: the dialogue's or the editor's come back.
void on_continue(int)
{
    const int saved_errno = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, editing != 0 && editing_modes_known ? &editing_modes : &dialogue_modes);
    continued = 1;
    errno = saved_errno;
}

void on_resize(int) { resized = 1; }

// A signal that the program's caller ignores (trap '' INT, nohup) is left ignored.
void take_over(int signal_number, void (*handler)(int))
{
    struct sigaction previous {};
    sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN)
        install(signal_number, handler);
}

void install_signal_handlers()
{
    for (const int ending : {SIGINT, SIGQUIT, SIGTERM, SIGHUP})
        take_over(ending, on_ending_signal);
    take_over(SIGTSTP, on_stop);
    install(SIGCONT, on_continue);
    install(SIGWINCH, on_resize);
}

// What the terminal has sent and the editor has not taken yet: a paste comes in blocks,
// not a system call a byte. A key wait discards it with the terminal's own type-ahead.
struct typed_ahead {
    char bytes[4096];
    std::size_t first = 0;
    std::size_t end = 0;
};
typed_ahead unread;

// The signals after which the editor draws again. They are blocked while a line is
// edited, but for the wait for the next bytes: so each is seen there at once, and the
// editor is never caught drawing.
sigset_t redraw_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int s : {SIGTSTP, SIGCONT, SIGWINCH})
        sigaddset(&set, s);
    return set;
}

sigset_t outside_the_editor; // the signal mask of the caller of edit_line

// Whether the terminal takes escape sequences: TERM names one, and not the dumb one.
bool terminal_has_escapes()
{
    const char* term = std::getenv("TERM");
    return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

// The columns the editor draws a character in: a control character as ^X, a character
// it cannot print (a lone byte among them) as \U+XXXX.
std::size_t columns_drawn(wchar_t c)
{
    if (c == L'\t')
        return 1;
    if (c < 0x100 && std::iswcntrl(static_cast<wint_t>(c)))
        return 2;
    if (std::iswprint(static_cast<wint_t>(c)))
        return static_cast<std::size_t>(std::max(wcwidth(c), 0));
    return c > 0xFFFF ? 8 : 7;
}

// After a change of width the terminal has flowed its lines anew, and the cursor stands
// as many rows below the start of the prompt as the text before it fills in the new
// width. The editor draws its line again from there, after the rest is cleared.
void draw_again_in_the_new_width(EditLine* el)
{
    el_resize(el);
    winsize size{};
    std::size_t rows_up = 0;
    if (ioctl(terminal_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        std::size_t columns = current_prompt.size();
        const LineInfoW* line = el_wline(el);
        for (const wchar_t* c = line->buffer; c != line->cursor; ++c)
            columns += columns_drawn(*c);
        rows_up = columns / size.ws_col;
    }
    if (terminal_has_escapes()) {
        char back[32];
        const int length = rows_up > 0 ? std::snprintf(back, sizeof back, "\x1b[%zuA\r\x1b[J", rows_up)
                                       : std::snprintf(back, sizeof back, "\r\x1b[J");
        write_to_terminal(back, static_cast<std::size_t>(length));
    } else {
        write_to_terminal("\r", 1);
    }
    el_set(el, EL_REFRESH);
}

// Gives the next byte from the terminal; 0 at its end, -1 on a failure, else 1.
int next_byte(EditLine* el, char& byte)
{
    while (unread.first == unread.end) {
        if (resized != 0) {
            resized = 0;
            draw_again_in_the_new_width(el);
        }
        if (continued != 0) {
            continued = 0;
            el_set(el, EL_REFRESH);
        }
        pollfd terminal{STDIN_FILENO, POLLIN, 0};
        if (ppoll(&terminal, 1, nullptr, &outside_the_editor) < 0) {
            if (errno == EINTR)
                continue;
            read_error = errno;
            return -1;
        }
        const ssize_t got = read(STDIN_FILENO, unread.bytes, sizeof unread.bytes);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            read_error = got < 0 ? errno : 0;
            return got < 0 ? -1 : 0;
        }
        unread.first = 0;
        unread.end = static_cast<std::size_t>(got);
    }
    byte = unread.bytes[unread.first++];
    return 1;
}

// A byte that makes no character in the locale (in UTF-8, 0xE9 before an ASCII
// character; in the C locale, every byte above 127) is one character of its own: the
// code point U+DC00 plus the byte, which no locale gives for a character. The editor
// edits it as any character, and shows it as "\U+DCE9"; the line gives the byte back
// where it stood, so that a typed line is read as the same bytes piped in.
constexpr wchar_t lone_bytes = 0xDC00;

wchar_t lone_byte(char byte) { return lone_bytes + static_cast<unsigned char>(byte); }

bool is_lone_byte(wchar_t c) { return c >= lone_bytes && c <= lone_bytes + 0xFF; }

// The bytes read from the terminal that are not a character yet: a character's start
// that waits for the bytes after it to tell whether it is whole.
// Invariant: count <= MB_LEN_MAX; bytes[0..count) are the bytes, oldest first.
struct undecided_bytes {
    char bytes[MB_LEN_MAX];
    std::size_t count = 0;

    void drop_first(std::size_t n)
    {
        std::memmove(bytes, bytes + n, count - n);
        count -= n;
    }
};
undecided_bytes undecided;

// Reads one character for the editor, as the locale makes characters of bytes. Where
// the bytes so far cannot be completed, the first of them is a lone byte, and the others
// are read again: each may start a character, and Enter after a broken start still ends
// the line.
int read_character(EditLine* el, wchar_t* c)
{
    // libedit has put its modes on the terminal by now; they are the same for every line.
    if (!editing_modes_known)
        editing_modes_known = tcgetattr(STDIN_FILENO, &editing_modes) == 0;
    for (;;) {
        if (undecided.count > 0) {
            std::mbstate_t state{};
            const std::size_t taken = std::mbrtowc(c, undecided.bytes, undecided.count, &state);
            const bool incomplete = taken == static_cast<std::size_t>(-2);
            if (taken == static_cast<std::size_t>(-1) || (incomplete && undecided.count == MB_LEN_MAX)) {
                *c = lone_byte(undecided.bytes[0]);
                undecided.drop_first(1);
                return 1;
            }
            if (!incomplete) {
                undecided.drop_first(std::max<std::size_t>(taken, 1)); // a NUL gives 0
                return 1;
            }
        }
        const int got = next_byte(el, undecided.bytes[undecided.count]);
        if (got <= 0)
            return got;
        ++undecided.count;
    }
}

// The line's characters as the bytes they were read from.
std::string bytes_of(const wchar_t* characters, int count)
{
    std::string bytes;
    std::mbstate_t state{};
    char character[MB_LEN_MAX];
    for (int k = 0; k < count; ++k) {
        if (is_lone_byte(characters[k])) {
            bytes += static_cast<char>(characters[k] - lone_bytes);
            continue;
        }
        const std::size_t length = std::wcrtomb(character, characters[k], &state);
        if (length != static_cast<std::size_t>(-1))
            bytes.append(character, length);
    }
    return bytes;
}

const char* prompt_of(EditLine*) { return current_prompt.c_str(); }

// Ctrl-D: on an empty line the end of input, as the terminal's own Ctrl-D is; inside a
// line it deletes the character under the cursor, and at the end of a line it does
// nothing but ring the bell, as in a shell.
unsigned char end_or_delete(EditLine* el, int)
{
    const LineInfoW* line = el_wline(el);
    if (line->buffer == line->lastchar)
        return CC_EOF;
    if (line->cursor == line->lastchar)
        return CC_ERROR;
    el_cursor(el, 1);
    el_deletestr(el, 1);
    return CC_REFRESH;
}

void restore_at_exit() { restore_terminal_modes(); }

// Whether two descriptors are one terminal: the same device, however each was opened.
bool same_terminal(int a, int b)
{
    struct stat first {};
    struct stat second {};
    return isatty(a) == 1 && isatty(b) == 1 && fstat(a, &first) == 0 && fstat(b, &second) == 0 &&
           first.st_rdev == second.st_rdev;
}

// Opens the terminal that standard input reads, by its name, for the editor to draw on:
// not /dev/tty, which is the controlling terminal and may be another, nor standard error,
// which the trace may send to a file. Gives false when it cannot be opened and standard
// output is not that terminal either.
bool open_the_terminal()
{
    terminal_is_standard_output = same_terminal(STDIN_FILENO, STDOUT_FILENO);
    const char* name = ttyname(STDIN_FILENO);
    const int opened = name != nullptr ? open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC) : -1;
    // Above the standard streams: one of them closed stays closed.
    terminal_fd =
        opened > STDERR_FILENO || opened < 0 ? opened : fcntl(opened, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (opened >= 0 && opened <= STDERR_FILENO)
        close(opened);
    if (terminal_fd >= 0)
        terminal_stream = fdopen(terminal_fd, "w");
    if (terminal_stream == nullptr) {
        if (terminal_fd >= 0)
            close(terminal_fd);
        if (!terminal_is_standard_output)
            return false;
        terminal_fd = STDOUT_FILENO;
        terminal_stream = stdout;
    }
    return true;
}

} // namespace

void start_line_editor()
{
    if (editor != nullptr || isatty(STDIN_FILENO) != 1 || tcgetattr(STDIN_FILENO, &found_modes) != 0 ||
        !open_the_terminal())
        return;
    editor = el_init("listexercises", stdin, terminal_stream, stderr);
    if (editor == nullptr)
        return;
    el_set(editor, EL_EDITOR, "emacs");
    el_set(editor, EL_PROMPT, prompt_of);
    el_set(editor, EL_GETCFN, read_character);
    // The history holds the lines as the editor's characters, lone bytes included.
    history_of_the_run = history_winit();
    HistEventW event;
    history_w(history_of_the_run, &event, H_SETSIZE, 1000);
    el_wset(editor, EL_HIST, history_w, history_of_the_run);
    // The keys a shell's line editor gives: Ctrl-U cuts back to the start of the line, as
    // the terminal's own Ctrl-U does; Home and End as most terminals send them too.
    el_set(editor, EL_BIND, "^U", "vi-kill-line-prev", nullptr);
    el_set(editor, EL_BIND, "^W", "ed-delete-prev-word", nullptr);
    el_set(editor, EL_BIND, "^R", "em-inc-search-prev", nullptr);
    el_set(editor, EL_BIND, "\033[1~", "ed-move-to-beg", nullptr);
    el_set(editor, EL_BIND, "\033[4~", "ed-move-to-end", nullptr);
    el_set(editor, EL_ADDFN, "end-or-delete", "end of input on an empty line, else delete", end_or_delete);
    el_set(editor, EL_BIND, "^D", "end-or-delete", nullptr);
    std::atexit(restore_at_exit);
    install_signal_handlers();
    // libedit puts its "execution" modes on the terminal between lines: with canonical
    // mode and echo gone from them, they are the dialogue's, applied from now on.
    el_set(editor, EL_SETTY, "-x", "-icanon", "-echo", nullptr);
    tcgetattr(STDIN_FILENO, &dialogue_modes);
}

bool line_editor_started() { return editor != nullptr; }

bool line_editor_draws_on_standard_output() { return editor != nullptr && terminal_is_standard_output; }

bool edit_line(const std::string& prompt, std::string& line)
{
    current_prompt = prompt;
    const sigset_t blocked = redraw_signals();
    sigprocmask(SIG_BLOCK, &blocked, &outside_the_editor);
    // A continue or a new width before the line began needs no drawing again: the editor
    // draws the line from the start now, in the width it learns here.
    continued = 0;
    if (resized != 0) {
        resized = 0;
        el_resize(editor);
    }
    int count = 0;
    editing = 1;
    const wchar_t* typed = el_wgets(editor, &count);
    editing = 0;
    sigprocmask(SIG_SETMASK, &outside_the_editor, nullptr);
    if (count < 0 && read_error != 0)
        throw stream_failure(stream_failure::direction::reading, read_error);
    if (typed == nullptr || count <= 0) {
        // Ctrl-D leaves the prompt's line open, and where standard output goes elsewhere
        // nothing that the program writes ends it on this terminal: the shell's prompt
        // would follow on the same line.
        if (!terminal_is_standard_output && !current_prompt.empty())
            write_to_terminal("\r\n", 2);
        return false;
    }
    line = bytes_of(typed, count);
    if (count > 1) { // the line without its line end
        HistEventW event;
        history_w(history_of_the_run, &event, H_ENTER,
                  std::wstring(typed, static_cast<std::size_t>(count - 1)).c_str());
    }
    return true;
}

void discard_typed_ahead()
{
    unread.first = unread.end = 0;
    undecided.count = 0;
}

void restore_terminal_modes()
{
    if (editor != nullptr)
        tcsetattr(STDIN_FILENO, TCSANOW, &found_modes);
}
