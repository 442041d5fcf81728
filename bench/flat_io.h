// The floors' input and output: all of standard input read at once, standard output
// written a block at a time. Plain system calls, so that a floor costs what the work costs.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// All of standard input. A file is read into room of its size, so nothing is copied twice.
inline std::vector<char> read_all()
{
    struct stat status {};
    const bool sized = fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode);
    std::vector<char> all(sized ? static_cast<std::size_t>(status.st_size) + 1 : 1 << 16);
    std::size_t used = 0;
    for (;;) {
        if (used == all.size())
            all.resize(2 * all.size());
        const ssize_t got = read(STDIN_FILENO, all.data() + used, all.size() - used);
        if (got <= 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    all.resize(used);
    return all;
}

// Gathers what is put into blocks of 64 KiB and writes each to standard output when full.
class block_writer {
public:
    block_writer() : block_(1 << 16) {}
    block_writer(const block_writer&) = delete;
    block_writer& operator=(const block_writer&) = delete;
    ~block_writer() { flush(); }

    void put(char c)
    {
        if (used_ == block_.size())
            flush();
        block_[used_++] = c;
    }

    void put(const char* text, std::size_t count)
    {
        if (block_.size() - used_ < count)
            flush();
        std::memcpy(block_.data() + used_, text, count); // every text here is short
        used_ += count;
    }

    template <std::size_t size>
    void put(const char (&text)[size])
    {
        put(text, size - 1);
    }

    void flush()
    {
        const char* next = block_.data();
        while (used_ > 0) {
            const ssize_t sent = write(STDOUT_FILENO, next, used_);
            if (sent <= 0)
                break;
            next += sent;
            used_ -= static_cast<std::size_t>(sent);
        }
        used_ = 0;
    }

private:
    std::vector<char> block_;
    std::size_t used_ = 0;
};
