#include "standard_streams.h"

#include "console.h"
#include "line_editor.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <ctime>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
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
// screen or worse. So at a terminal the control characters go out as '?': the C0 controls
// 1 to 31 but the line end and the tab, 127, and the C1 controls. In a UTF-8 locale those
// are the characters U+0080 to U+009F, the two bytes C2 80 to C2 9F, which the converters
// can make by reordering the bytes of other characters; in an 8-bit locale they are the
// bytes 0x80 to 0x9F. NUL stays: a terminal shows nothing for it. In a pipe or a file
// every byte goes out as it is.
//
// At a terminal the buffer also counts the columns that the current line takes, for the
// key wait's hint, and keeps its text, for the line editor to draw as the prompt. When
// standard input alone is a terminal, it keeps that text too, as the terminal would show
// it, for the editor's prompt there.
class output_buffer : public std::streambuf {
public:
    output_buffer(bool filter_controls, bool utf8, bool keep_open_line)
        : block_(block_size), filter_controls_(filter_controls), utf8_(utf8),
          follow_open_line_(keep_open_line && !filter_controls)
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

    std::size_t column() const { return filter_controls_ ? column_ : 0; }

    // The terminal echoed a typed line, line end included.
    void echoed_line()
    {
        column_ = 0;
        open_line_.clear();
        open_line_too_long_ = false;
    }

    // Writes what is held but the text of the line it leaves open, and gives that text,
    // for the line editor to draw as its prompt: so the prompt is drawn once, by the
    // editor, which can draw it again. If part of it is on the screen already, the editor
    // draws all of it again from the first column. A text too long to be a prompt, wider
    // than the terminal or longer than any prompt, is written as it is and its line
    // ended, and the editor starts on a line of its own.
    //
    // When the editor draws elsewhere, standard output takes all of it as written, and the
    // editor draws the open line on its own terminal.
    std::string prompt_for_editor()
    {
        if (!line_editor_draws_on_standard_output()) {
            write_block();
            return open_line_too_long_ ? std::string() : open_line_;
        }
        char* const first = pbase();
        const std::size_t n = static_cast<std::size_t>(pptr() - first);
        setp(block_.data(), block_.data() + block_.size());
        if (n > 0)
            last_byte_ = static_cast<unsigned char>(first[n - 1]);
        const std::size_t shown = filter(first, n);
        std::size_t tail = 0; // the bytes of the open line in this block
        while (tail < shown && first[shown - 1 - tail] != '\n')
            ++tail;
        winsize size{};
        const bool too_wide =
            ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && column_ >= size.ws_col;
        if (open_line_too_long_ || too_wide) {
            write_all(first, shown);
            write_all("\n", 1);
            echoed_line();
        } else if (open_line_.size() == tail) {
            write_all(first, shown - tail);
        } else {
            write_all(first, shown);
            write_all("\r", 1);
        }
        return open_line_;
    }

    // Writes all that is held.
    void flush_held() { write_block(); }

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
            if (follow_open_line_)
                follow_open_line(bytes, n);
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
        last_byte_ = static_cast<unsigned char>(first[n - 1]);
        write_all(first, filter_controls_ ? filter(first, n) : n);
        if (follow_open_line_)
            follow_open_line(first, n);
    }

    // Keeps the open line of bytes that went out unfiltered, as a terminal shows it: the
    // text after the last line end, filtered in a copy.
    void follow_open_line(const char* bytes, std::size_t n)
    {
        const std::size_t line_end = std::string_view(bytes, n).rfind('\n');
        std::size_t first = 0;
        if (line_end != std::string_view::npos) {
            keep_in_open_line('\n');
            first = line_end + 1;
        }
        if (n - first > longest_prompt) {
            open_line_too_long_ = true;
            return;
        }
        std::string tail(bytes + first, n - first);
        filter(tail.data(), tail.size());
    }

    // Replaces the control characters of bytes[0..n) in place, a C1 control of two bytes
    // by one '?', counts the columns and keeps the open line; gives the bytes left.
    std::size_t filter(char* bytes, std::size_t n)
    {
        std::size_t kept = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const unsigned char code = static_cast<unsigned char>(bytes[k]);
            const bool c1_byte = code >= 0x80 && code <= 0x9f;
            char shown = bytes[k];
            if (is_c0_control(code) || (c1_byte && !utf8_)) {
                shown = '?';
            } else if (c1_byte && last_shown_ == 0xc2) {
                // C2 and this byte are one C1 control. When C2 went out with the block
                // before, the terminal takes it for a broken character and shows '?' too.
                shown = '?';
                if (kept > 0) {
                    --kept;
                    open_line_pop();
                    --column_;
                }
            }
            bytes[kept++] = shown;
            last_shown_ = static_cast<unsigned char>(shown);
            count_column(shown);
            keep_in_open_line(shown);
        }
        return kept;
    }

    void keep_in_open_line(char c)
    {
        if (c == '\n') {
            open_line_.clear();
            open_line_too_long_ = false;
        } else if (open_line_.size() < longest_prompt) {
            open_line_ += c;
        } else {
            open_line_too_long_ = true;
        }
    }

    void open_line_pop()
    {
        if (!open_line_.empty() && !open_line_too_long_)
            open_line_.pop_back();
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
    // next multiple of 8; a NUL, and in a UTF-8 locale the continuation bytes of a
    // character, take none.
    void count_column(char c)
    {
        const unsigned char code = static_cast<unsigned char>(c);
        if (code == '\n')
            column_ = 0;
        else if (code == '\t')
            column_ = (column_ / 8 + 1) * 8;
        else if (code != 0 && (!utf8_ || code < 0x80 || code >= 0xc0))
            ++column_;
    }

    static bool is_c0_control(unsigned char code)
    {
        return (code >= 1 && code <= 31 && code != '\n' && code != '\t') || code == 127;
    }

    // Far more than any prompt; the open line is kept no longer.
    static constexpr std::size_t longest_prompt = 256;

    std::vector<char> block_;
    const bool filter_controls_;
    const bool utf8_;
    const bool follow_open_line_; // the text goes out unfiltered, and the editor needs its open line
    int last_byte_ = no_byte_yet;
    // At a terminal, and for the editor's prompt: the last byte shown, the columns of the
    // open line and its text.
    unsigned char last_shown_ = 0;
    std::size_t column_ = 0;
    std::string open_line_;
    bool open_line_too_long_ = false;
    bool abandoned_ = false;
};

// Reads file descriptor 0 a block at a time, after writing what standard output holds, so
// that every prompt shows before the program waits for input, while input that is already
// at hand, as in a pipe, costs no write of its own. A terminal gives one typed line a
// read, and its echo leaves the cursor in the first column: `screen`, when set, is told
// so. When the line editor has taken over the terminal, each line comes from it, typed
// after the text that `screen` leaves open, which the editor draws as its prompt.
class input_buffer : public std::streambuf {
public:
    input_buffer(output_buffer* output, output_buffer* screen)
        : block_(block_size), output_(output), screen_(screen)
    {
        setg(block_.data(), block_.data(), block_.data());
    }

    bool reached_end() const { return reached_end_; }

    void discard_unread()
    {
        line_.clear();
        setg(block_.data(), block_.data(), block_.data());
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (screen_ != nullptr && line_editor_started())
            return take_edited_line();
        output_->flush_held();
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
    int_type take_edited_line()
    {
        if (!edit_line(screen_->prompt_for_editor(), line_)) {
            reached_end_ = true;
            return traits_type::eof();
        }
        screen_->echoed_line();
        setg(line_.data(), line_.data(), line_.data() + line_.size());
        return traits_type::to_int_type(*gptr());
    }

    std::vector<char> block_;
    std::string line_; // the line edited last, once the editor reads the terminal
    output_buffer* const output_;
    output_buffer* const screen_;
    bool reached_end_ = false;
};

// Made once and never destroyed: the library flushes std::cout after every static object
// of the program has been destroyed, and the buffer must still be there then.
input_buffer* input = nullptr;
output_buffer* output = nullptr;

bool utf8 = false;

} // namespace

bool utf8_locale() { return utf8; }

void install_standard_streams()
{
    // The locale tells the line editor, and the filter of what reaches a terminal, how
    // bytes make characters. Only LC_CTYPE is taken, and nothing that a program computes
    // reads it: the streams keep the classic locale, and numring tells blanks itself.
    std::setlocale(LC_CTYPE, "");
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    const bool output_to_terminal = isatty(STDOUT_FILENO) == 1;
    const bool input_from_terminal = isatty(STDIN_FILENO) == 1;
    output = new output_buffer(output_to_terminal, utf8, input_from_terminal);
    input = new input_buffer(output, input_from_terminal ? output : nullptr);
    std::cin.rdbuf(input);
    std::cin.tie(nullptr); // the input buffer writes what std::cout holds when it must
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
    // A buffer that stands in front of this one drops what it holds when synced.
    if (std::cin.rdbuf() != input)
        std::cin.rdbuf()->pubsync();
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

bool write_to_standard_error_guarded(const char* bytes, std::size_t count)
{
    // Asked once: what standard error is stays the same while the program runs.
    static const bool could_raise = [] {
        struct stat status {};
        return fstat(STDERR_FILENO, &status) != 0 || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ||
               S_ISREG(status.st_mode);
    }();
    if (!could_raise)
        return write_to_standard_error(bytes, count);
    const write_signals_held_off held;
    return write_to_standard_error(bytes, count);
}

write_signals_held_off::write_signals_held_off()
{
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGPIPE);
    sigaddset(&held, SIGXFSZ);
    sigprocmask(SIG_BLOCK, &held, &before_);
    sigpending(&pending_before_);
}

write_signals_held_off::~write_signals_held_off()
{
    for (const int signal_number : {SIGPIPE, SIGXFSZ}) {
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal_number);
        const timespec no_wait{0, 0};
        if (sigismember(&pending_before_, signal_number) == 0)
            sigtimedwait(&one, nullptr, &no_wait);
    }
    sigprocmask(SIG_SETMASK, &before_, nullptr);
}
