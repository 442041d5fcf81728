// flat_numchain: numchain's dialogue in a pipe, with plain arrays in place of the chains,
// as the floor that `make bench` measures numchain against.
//
//   $ printf '123456789\n1\n' | flat_numchain
//
//     please enter number(A):
//     please enter number(B):
//     A+B= 123456790
//     **123--
//
// The same input, the same groups of three, the same adding and the same bytes out as
// numchain writes to a pipe, for two lines of digits; no terminal, no options, no
// refusals. The input is read at once and the output written a block at a time: what any
// adder must do.

#include "flat_io.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The groups of three of a line of digits, cut from its right end, least significant first.
std::vector<std::int16_t> groups_of(const char* first, const char* last)
{
    std::vector<std::int16_t> groups;
    groups.reserve(static_cast<std::size_t>(last - first) / 3 + 1);
    while (last != first) {
        int group = 0;
        int weight = 1;
        for (int j = 0; j < 3 && last != first; ++j, weight *= 10)
            group += (*--last - '0') * weight;
        groups.push_back(static_cast<std::int16_t>(group));
    }
    return groups;
}

void put_decimal(block_writer& out, int value)
{
    const std::string digits = std::to_string(value);
    out.put(digits.data(), digits.size());
}

} // namespace

int main()
{
    const std::vector<char> typed = read_all();
    const char* const first = typed.data();
    const char* const last = first + typed.size();
    const char* const end_a = std::find(first, last, '\n');
    const char* const end_b = std::find(end_a + (end_a != last), last, '\n');
    if (end_b == last)
        return 1;
    const std::vector<std::int16_t> a = groups_of(first, end_a);
    const std::vector<std::int16_t> b = groups_of(end_a + 1, end_b);
    const std::vector<std::int16_t>& longer = a.size() < b.size() ? b : a;
    const std::vector<std::int16_t>& shorter = a.size() < b.size() ? a : b;

    std::vector<std::int16_t> sum(longer.size());
    int carry = 0;
    for (std::size_t k = 0; k < longer.size(); ++k) {
        const int column = longer[k] + (k < shorter.size() ? shorter[k] : 0) + carry;
        carry = column / 1000;
        sum[k] = static_cast<std::int16_t>(column % 1000);
    }
    if (carry != 0)
        sum.push_back(static_cast<std::int16_t>(carry));

    block_writer out;
    out.put("\n  please enter number(A): \n  please enter number(B): \n  A+B= ");
    // The most significant group loses its leading zeros, and gives nothing when it is 0;
    // every other group is three digits; no digit at all is written as 0.
    std::size_t k = sum.size();
    const bool top_written = k != 0 && sum[--k] != 0;
    if (top_written)
        put_decimal(out, sum[k]);
    else if (k == 0)
        out.put('0');
    while (k != 0) {
        const int group = sum[--k];
        out.put(static_cast<char>('0' + group / 100));
        out.put(static_cast<char>('0' + group / 10 % 10));
        out.put(static_cast<char>('0' + group % 10));
    }
    out.put('\n');
    if (!a.empty()) {
        out.put("  **");
        put_decimal(out, a.back());
        out.put("--");
    }
    return 0;
}
