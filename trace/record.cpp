#include "record.h"

void keep_text(long_text& into, std::string_view text)
{
    const bool whole = text.size() <= 2 * long_text::end;
    into.head.assign(text.substr(0, whole ? text.size() : long_text::end));
    into.tail.assign(whole ? std::string_view() : text.substr(text.size() - long_text::end));
    into.left_out = whole ? 0 : text.size() - 2 * long_text::end;
}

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
