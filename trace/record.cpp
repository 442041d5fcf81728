/*
 * Splits a keeper's bytes into head and tail, relying on the gap being reported before the tail's
 * bytes.
 */
#include "record.h"

long_text kept_text(const text_keeper& bytes)
{
    long_text text;
    bytes.for_each(
        [&text](char c, std::size_t k) {
            (k < long_text::end || text.left_out == 0 ? text.head : text.tail) += c;
        },
        [&text](std::size_t left_out) { text.left_out = left_out; });
    return text;
}
