// Standard input and output as the programs see them through std::cin and std::cout.
//
// The library's own buffers turn a failed read into the end of input and keep no trace of
// why a read or a write failed. These buffers read and write file descriptors 0 and 1
// directly, in large blocks, and throw a stream_failure that carries errno as it stood at
// the failing call. The end of input stays an ordinary end of input.
#pragma once

#include <cstddef>
#include <exception>

#include <signal.h>

// A read of standard input or a write of standard output that the system refused.
class stream_failure : public std::exception {
public:
    enum class direction { reading, writing };

    stream_failure(direction failed_call, int errno_there) : failed(failed_call), error(errno_there) {}

    // "cannot read standard input" or "cannot write standard output".
    const char* what() const noexcept override;

    direction failed;
    int error; // errno as the failing read(2) or write(2) left it
};

// Sets the locale's character type (LC_CTYPE) from the environment, puts std::cin and
// std::cout on buffers of this module and makes both streams rethrow what their buffer
// throws. Before std::cin waits for input, what std::cout holds is written. When standard
// output is a terminal, control characters written through std::cout are shown as '?':
// see the output buffer in the source.
void install_standard_streams();

// Whether a read of standard input has reported the end of input. At a terminal that is
// Ctrl-D, which is reported once: nothing should wait for the keyboard after it.
bool input_reached_end();

// Drops what standard input's buffer holds and no one has read yet.
void discard_unread_input();

// Writes `bytes` to standard output as they are, unfiltered, after what std::cout holds:
// for the console's own control sequences.
void write_unfiltered(const char* bytes, std::size_t count);

// Whether anything was written to standard output and its last byte was not a line end.
bool output_line_open();

// When standard output is a terminal, the columns that the line written last takes so far,
// the echo of typed lines allowed for; 0 elsewhere.
std::size_t output_column();

// After a failure: forgets what std::cout holds unwritten and writes nothing more, so no
// partial result goes out, not even when the library flushes std::cout at exit.
void abandon_output();

// Whether abandon_output has been called: the failure has been reported then.
bool output_abandoned();

// Writes `bytes` to standard error, file descriptor 2, as they are, in as few writes as the
// system takes: the one way that messages and the trace reach it. It allocates nothing,
// so that it works when memory has run out, and throws nothing. Gives false if not every
// byte could be written (standard error full, closed, or its reader gone).
bool write_to_standard_error(const char* bytes, std::size_t count);

// While one stands, SIGPIPE and SIGXFSZ are held off: a write to a pipe or FIFO that no one
// reads any more, or past the limit on a file's size (ulimit -f), fails with EPIPE or EFBIG
// instead of ending the program. One raised meanwhile is taken back before they are let
// through again; one that was pending before stays pending.
class write_signals_held_off {
public:
    write_signals_held_off();
    ~write_signals_held_off();
    write_signals_held_off(const write_signals_held_off&) = delete;
    write_signals_held_off& operator=(const write_signals_held_off&) = delete;

private:
    sigset_t before_;
    sigset_t pending_before_;
};

// Writes `bytes` to standard error as write_to_standard_error does, with SIGPIPE and
// SIGXFSZ held off wherever standard error could raise them (a pipe, a socket, a file),
// as the trace writes each of its lines: a terminal or /dev/null raises neither, and the
// five system calls of holding them off would cost more than the write.
bool write_to_standard_error_guarded(const char* bytes, std::size_t count);
