// flat_numring: numring's dialogue in a pipe, with plain arrays in place of the rings, as
// the floor that `make bench` measures numring against.
//
//   $ printf '1 999 -1\n1 -1\n' | flat_numring
//
//     enter first number(-1) to End:
//
//     one block(3 digit):
//     one block(3 digit):
//     one block(3 digit):
//     enter second number(-1) to End:
//
//     one block(3 digit):
//     one block(3 digit):
//     sum of two number is : 002000
//
// The same blocks, the same prompt before each entry, the same adding and the same bytes
// out as numring writes to a pipe, for entries of -1 to 999 in decimal digits; no
// terminal, no options, no refusals. The input is read at once and parsed by hand, and the
// output written a block at a time: what any adder of typed blocks must do.

#include "flat_io.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Reads the entries from `next` up to -1, a prompt written before each, into `blocks`,
// most significant first. Gives false when the input ends first.
bool enter(const char*& next, const char* last, block_writer& out, std::vector<std::int16_t>& blocks)
{
    for (;;) {
        out.put("\n  one block(3 digit):");
        while (next != last && is_blank(*next))
            ++next;
        if (next == last)
            return false;
        const bool negative = *next == '-';
        if (negative || *next == '+')
            ++next;
        int value = 0;
        while (next != last && *next >= '0' && *next <= '9')
            value = value * 10 + (*next++ - '0');
        if (negative && value == 1)
            return true;
        blocks.push_back(static_cast<std::int16_t>(negative ? -value : value));
    }
}

} // namespace

int main()
{
    const std::vector<char> typed = read_all();
    const char* next = typed.data();
    const char* const last = next + typed.size();
    std::vector<std::int16_t> first;
    std::vector<std::int16_t> second;
    block_writer out;
    out.put("\n  enter first number(-1) to End:\n");
    if (!enter(next, last, out, first))
        return 1;
    out.put("\n  enter second number(-1) to End:\n");
    if (!enter(next, last, out, second))
        return 1;

    std::vector<std::int16_t> sum; // least significant first
    sum.reserve(std::max(first.size(), second.size()) + 1);
    std::size_t i = first.size();
    std::size_t j = second.size();
    int carry = 0;
    while (i != 0 || j != 0) {
        const int temp = (i != 0 ? first[--i] : 0) + (j != 0 ? second[--j] : 0) + carry;
        sum.push_back(static_cast<std::int16_t>(temp % 1000));
        carry = temp / 1000;
    }
    if (carry != 0)
        sum.push_back(static_cast<std::int16_t>(carry));

    out.put("\n  sum of two number is : ");
    for (std::size_t k = sum.size(); k != 0; --k) {
        const int v = sum[k - 1];
        if (v < 10)
            out.put("00");
        else if (v < 100)
            out.put('0');
        const std::string digits = std::to_string(v);
        out.put(digits.data(), digits.size());
    }
    return 0;
}
