/*
 * Cuts a long text to its two ends, using text_keeper for the bytes.
 */
#include "record.h"

#include <algorithm>
#include <cstring>

long_text keep_text(const char* text, std::size_t length)
{
    text_keeper keeper;
    keeper.add(text, length);
    return keeper.kept();
}

long_text text_keeper::kept() const
{
    long_text text;
    // Of 100 bytes, 30 go to head, the gap sets left_out to 40, and the last 30 go to tail.
    bytes_.for_each(
        [&text](char c, std::size_t k) {
            (k < long_text::end || text.left_out == 0 ? text.head : text.tail) += c;
        },
        [&text](std::size_t left_out) { text.left_out = left_out; });
    return text;
}
