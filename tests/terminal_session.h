// Runs a built program on a pseudo-terminal, as a user at a keyboard meets it: what is
// typed goes in as keys, and the screen collects everything the terminal shows, the echo
// of typed lines included. The terminal shows each line end written as "\r\n".
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>
#include <termios.h>

// How a session starts its program, where a test needs more than a plain terminal.
struct session_setup {
    const char* term = "xterm";     // the TERM the program sees
    unsigned short columns = 0;     // the terminal's width; 0 leaves it unknown
    bool ignore_interrupts = false; // SIGINT ignored, as after trap '' INT in the shell
    // Standard input a pipe that holds this text; the terminal is then standard output only.
    std::optional<std::string> piped_input;
    // A shell starts the program and, after it, writes "[program ended]", reads one line
    // from the terminal and writes it back as "left:[...]": whatever the program left
    // unread reaches the shell so.
    bool shell_reads_after = false;
    // Standard output a file of this name, written anew; or with `output_reader`, a pipe
    // to that command, which runs in the terminal with the program as its child, as a
    // shell runs `program | less`, and keeps what it reads in this file: {"less", "-O" +
    // file} while it shows it, or a `cat` behind a redirection.
    const char* output_file = nullptr;
    std::vector<std::string> output_reader;
    // The program starts once the reader has taken the terminal out of canonical mode, as
    // a pager does: so each sets its modes over the other's, in that order, and puts back
    // the modes it found.
    bool reader_takes_the_terminal = false;
    // The program's command line after its name; not given to the shell's start.
    std::vector<std::string> arguments;
    // The locale the program runs in, as LC_ALL; left as the test's own when not given.
    const char* locale = nullptr;
    // An interactive shell (bash -i, without its own line editor) runs in the terminal
    // instead of the program, with job control: the test starts the program by typing
    // its command line, which program_command gives, and Ctrl-Z stops it for real. A
    // child of forkpty is in an orphaned process group, where Ctrl-Z does nothing.
    bool interactive_shell = false;
};

// How long a wait for an event goes on before the test takes the event as missing: far
// longer than any event here takes on a busy machine under the sanitizers. A wait ends as
// soon as its event comes, so a passing test never waits this long.
constexpr std::chrono::seconds default_patience{60};

// The command line that starts `name` with `arguments`, for a test to type.
std::string program_command(const std::string& name, const std::vector<std::string>& arguments = {});

class terminal_session {
public:
    explicit terminal_session(const std::string& name, const session_setup& setup = {});
    ~terminal_session();
    terminal_session(const terminal_session&) = delete;
    terminal_session& operator=(const terminal_session&) = delete;

    bool started() const { return child_ > 0 || ended_; }

    // Sends keys, as typed or pasted, collecting the screen meanwhile, so that a long
    // paste and its echo cannot block each other; gives false if the terminal would not
    // take them all within `patience`.
    bool type(const std::string& keys, std::chrono::seconds patience = default_patience);

    // Collects the screen until `text` stands on it `times` times; false if that takes
    // longer than `patience` or the terminal closes first.
    bool shows(const std::string& text, int times = 1, std::chrono::seconds patience = default_patience);

    // Adds to the screen what arrives within `wait`; false once the terminal has closed.
    bool collect(std::chrono::milliseconds wait);

    int occurrences(const std::string& text) const;

    // Waits for the program to end and gives its wait status, or -1 if it has not ended
    // within the patience. The screen then holds all that the program wrote: the
    // terminal gives it all before it reports the program's side closed.
    int end_status();

    // Whether the program has not ended yet. A program found ended is reaped here, and
    // end_status then gives its status.
    bool running();

    // The terminal's modes now: the program's while it runs, what it left when it ended.
    termios modes() const;

    // Gives the terminal `columns` as its new width, as a window resized does: the
    // program gets SIGWINCH. False if the terminal would not take it.
    bool resize(unsigned short columns);

    // The modes the terminal had when the program started, which it must leave as it ends.
    const termios& modes_at_start() const { return modes_at_start_; }

    // The processor time, user and system, that the program has used so far, in
    // milliseconds; -1 once it has ended.
    long processor_time_used() const;

    // Waits until the program has taken the terminal out of canonical mode: for a key
    // wait, or for its line editor, which holds the terminal so from the start.
    bool awaits_key();

    // Waits until the program sleeps in a read of the terminal, which it does at a key
    // wait only: the line editor waits for its bytes in ppoll. So the program has written
    // all it writes before the key, and a key typed now is the key. False if it ends
    // first. Under an interactive shell, only while the program runs: the shell too
    // reads its lines so.
    bool waits_for_key();

    // Waits until the program sleeps in poll at a key wait: it has read the first bytes
    // of a key, and waits a moment for the rest of it.
    bool waits_for_the_rest_of_a_key();

    // Waits until the line editor has taken the terminal, so that keys typed from now on
    // reach it as keys: what is typed earlier meets the terminal's own line discipline,
    // which echoes it and turns a Ctrl-D into a NUL byte. Behind a pager, whose modes the
    // terminal has already, until the editor waits for the bytes of a line.
    bool edits_lines();

    // The process group in the terminal's foreground: under an interactive shell, the
    // job that runs the program while it runs.
    pid_t foreground_group() const;

    // Sends `signal` to the foreground group; gives false if there is none.
    bool signal_foreground(int signal);

    std::string screen;

private:
    // Reaps the child if it has ended, without waiting, and records its status; gives
    // whether it has ended. Every reap goes through here, so that a reaped pid, which the
    // system may give to another process, is never signalled or waited for again.
    bool reaped();

    // The process of the program itself: the child, or the child's own child when a
    // shell starts the program, or under an interactive shell the foreground job's leader.
    pid_t program() const;

    // Waits until the program sleeps in a system call that `waiting` accepts, given the
    // call's number and its first argument.
    bool sleeps_in(bool (*waiting)(long number, long first_argument));

    session_setup setup_;

    termios modes_at_start_{};
    int master_ = -1;
    pid_t child_ = -1;
    bool ended_ = false;
    int status_ = -1; // the wait status, once ended_
};

// The one child of the process `parent`, as /proc shows it; 0 if there is none.
pid_t child_of(pid_t parent);

// Whether two sets of modes agree in every flag and in the settings of a read.
bool same_modes(const termios& a, const termios& b);
