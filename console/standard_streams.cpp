#include "standard_streams.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <vector>

#include <unistd.h>

const char* stream_failure::what() const noexcept
{
    return failed == direction::reading ? "cannot read standard input" : "cannot write standard output";
}

namespace {

// Large blocks: the adders read and write numbers of ten million digits, and a system call
// per few kilobytes would cost more than the adding.
constexpr std::size_t block_size = 1 << 16;

// Writes file descriptor 1 a block at a time.
//
// When standard output is a terminal, what the programs write back from their input must
// not drive it: an escape sequence in an input file could retitle the window, clear the
// screen or worse. So at a terminal the control characters 1 to 31, but the line end and
// the tab, and 127 go out as '?'. NUL stays: a terminal shows nothing for it. In a pipe or
// a file every byte goes out as it is.
//
// At a terminal the buffer also counts the columns that the current line takes, for the
// key wait's hint.
class output_buffer : public std::streambuf {
public:
    explicit output_buffer(bool filter_controls) : block_(block_size), filter_controls_(filter_controls)
    {
        setp(block_.data(), block_.data() + block_.size());
    }

    // The console's own sequences leave the cursor where the text left it, so they do not
    // count as the last byte written.
    void write_unfiltered(const char* bytes, std::size_t count)
    {
        write_block();
        write_all(bytes, count);
    }

    bool line_open() const { return last_byte_ != '\n' && last_byte_ != no_byte_yet; }

    std::size_t column() const { return column_; }

    // The terminal echoed a typed line, line end included.
    void echoed_line() { column_ = 0; }

    bool abandoned() const { return abandoned_; }

    void abandon()
    {
        abandoned_ = true;
        setp(block_.data(), block_.data() + block_.size());
    }

protected:
    int_type overflow(int_type c) override
    {
        write_block();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            sputc(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        const std::size_t n = static_cast<std::size_t>(count);
        if (n <= static_cast<std::size_t>(epptr() - pptr())) {
            std::memcpy(pptr(), bytes, n);
            pbump(static_cast<int>(n));
        } else if (!filter_controls_ && n >= block_.size()) {
            write_block(); // a long text goes out in one write, not copied block by block
            write_all(bytes, n);
            last_byte_ = static_cast<unsigned char>(bytes[n - 1]);
        } else {
            for (std::size_t k = 0; k < n; ++k)
                sputc(bytes[k]);
        }
        return count;
    }

    int sync() override
    {
        write_block();
        return abandoned_ ? -1 : 0;
    }

private:
    static constexpr int no_byte_yet = 256;

    void write_block()
    {
        char* const first = pbase();
        const std::size_t n = static_cast<std::size_t>(pptr() - first);
        setp(block_.data(), block_.data() + block_.size());
        if (n == 0)
            return;
        if (filter_controls_) {
            for (char* c = first; c != first + n; ++c) {
                if (is_control(*c))
                    *c = '?';
                count_column(*c);
            }
        }
        write_all(first, n);
        last_byte_ = static_cast<unsigned char>(first[n - 1]);
    }

    void write_all(const char* bytes, std::size_t count)
    {
        if (abandoned_)
            return;
        while (count > 0) {
            const ssize_t sent = write(STDOUT_FILENO, bytes, count);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0)
                throw stream_failure(stream_failure::direction::writing, errno);
            bytes += sent;
            count -= static_cast<std::size_t>(sent);
        }
    }

    // What a terminal does with c: a line end goes back to the first column, a tab to the
    // next multiple of 8; a NUL and the continuation bytes of a UTF-8 character take none.
    void count_column(char c)
    {
        const unsigned char code = static_cast<unsigned char>(c);
        if (code == '\n')
            column_ = 0;
        else if (code == '\t')
            column_ = (column_ / 8 + 1) * 8;
        else if (code != 0 && (code < 0x80 || code >= 0xc0))
            ++column_;
    }

    static bool is_control(char c)
    {
        const unsigned char code = static_cast<unsigned char>(c);
        return (code >= 1 && code <= 31 && code != '\n' && code != '\t') || code == 127;
    }

    std::vector<char> block_;
    const bool filter_controls_;
    int last_byte_ = no_byte_yet;
    std::size_t column_ = 0; // counted at a terminal only
    bool abandoned_ = false;
};

// Reads file descriptor 0 a block at a time. A terminal gives one typed line a read, and
// its echo leaves the cursor in the first column: `screen`, when set, is told so.
class input_buffer : public std::streambuf {
public:
    explicit input_buffer(output_buffer* screen) : block_(block_size), screen_(screen)
    {
        setg(block_.data(), block_.data(), block_.data());
    }

    bool reached_end() const { return reached_end_; }

    void discard_unread() { setg(block_.data(), block_.data(), block_.data()); }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        ssize_t got;
        while ((got = read(STDIN_FILENO, block_.data(), block_.size())) < 0 && errno == EINTR) {
        }
        if (got < 0)
            throw stream_failure(stream_failure::direction::reading, errno);
        if (got == 0) {
            reached_end_ = true;
            return traits_type::eof();
        }
        setg(block_.data(), block_.data(), block_.data() + got);
        if (screen_ != nullptr && block_[static_cast<std::size_t>(got) - 1] == '\n')
            screen_->echoed_line();
        return traits_type::to_int_type(*gptr());
    }

private:
    std::vector<char> block_;
    output_buffer* const screen_;
    bool reached_end_ = false;
};

// Made once and never destroyed: the library flushes std::cout after every static object
// of the program has been destroyed, and the buffer must still be there then.
input_buffer* input = nullptr;
output_buffer* output = nullptr;

} // namespace

void install_standard_streams()
{
    const bool output_to_terminal = isatty(STDOUT_FILENO) == 1;
    output = new output_buffer(output_to_terminal);
    input = new input_buffer(output_to_terminal && isatty(STDIN_FILENO) == 1 ? output : nullptr);
    std::cin.rdbuf(input);
    std::cout.rdbuf(output);
    // The streams catch what their buffer throws; with badbit among their exceptions they
    // throw it on, the same object, with the errno it carries.
    std::cin.exceptions(std::ios::badbit);
    std::cout.exceptions(std::ios::badbit);
}

bool input_reached_end() { return input != nullptr && input->reached_end(); }

void discard_unread_input()
{
    if (input != nullptr)
        input->discard_unread();
}

void write_unfiltered(const char* bytes, std::size_t count)
{
    if (output != nullptr)
        output->write_unfiltered(bytes, count);
    else
        std::cout.write(bytes, static_cast<std::streamsize>(count)).flush();
}

bool output_line_open() { return output != nullptr && output->line_open(); }

std::size_t output_column() { return output != nullptr ? output->column() : 0; }

void abandon_output()
{
    std::cout.exceptions(std::ios::goodbit);
    std::cin.exceptions(std::ios::goodbit);
    if (output != nullptr)
        output->abandon();
}

bool output_abandoned() { return output != nullptr && output->abandoned(); }

bool write_to_standard_error(const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t sent = write(STDERR_FILENO, bytes, count);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        count -= static_cast<std::size_t>(sent);
    }
    return true;
}
