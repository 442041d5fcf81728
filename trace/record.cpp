#include "record.h"

#include <algorithm>
#include <cstring>

long_text keep_text(const char* text, std::size_t length)
{
    text_keeper keeper;
    keeper.add(text, length);
    return keeper.kept();
}

void text_keeper::add(const char* bytes, std::size_t count)
{
    constexpr std::size_t end = long_text::end;
    const std::size_t before = length_;
    length_ += count;
    if (before < sizeof head_) {
        // A short piece, as an entry mostly is, byte by byte: a call would cost more.
        const std::size_t taken = std::min(count, sizeof head_ - before);
        if (taken > 8)
            std::memcpy(head_ + before, bytes, taken);
        else
            for (std::size_t k = 0; k < taken; ++k)
                head_[before + k] = bytes[k];
        if (length_ <= sizeof head_)
            return;
    }
    if (before > sizeof head_ && count < end) { // the usual piece of a long text
        std::memmove(last_, last_ + count, end - count);
        std::memcpy(last_ + end - count, bytes, count);
        return;
    }
    // The text outgrows head_: last_ holds its last `end` bytes from now on, the bytes
    // before this piece taken from head_ or from last_ itself.
    char joined[2 * end];
    const std::size_t kept = std::min(before, end);
    const char* const earlier = before <= sizeof head_ ? head_ + before - kept : last_;
    std::copy(earlier, earlier + kept, joined);
    const std::size_t fresh = std::min(count, end);
    std::copy(bytes + count - fresh, bytes + count, joined + kept);
    const std::size_t total = kept + fresh;
    std::copy(joined + total - end, joined + total, last_);
}

long_text text_keeper::kept() const
{
    long_text text;
    kept_into(text);
    return text;
}

void text_keeper::kept_into(long_text& text) const
{
    if (length_ <= 2 * long_text::end) {
        text.head.assign(head_, length_);
        text.tail.clear();
        text.left_out = 0;
        return;
    }
    text.head.assign(head_, long_text::end);
    text.tail.assign(last_, long_text::end);
    text.left_out = length_ - 2 * long_text::end;
}
