// numchain: adds two long non-negative decimal numbers, each held in a singly linked
// chain of three-digit groups, least significant group first.
//
//   $ printf '123456789\n1\n' | numchain
//
//     please enter number(A):
//     please enter number(B):
//     A+B= 123456790
//     **123--
//
// A number is one line of the digits 0 to 9, of any length; an empty line is zero. A line
// with anything else in it is refused and asked for again. Below the sum stands the first
// number's most significant group, the value in the last node of its chain. At a
// terminal the screen is cleared first and the program waits for a key at the end.

#include "chain.h"
#include "chain_trace.h"
#include "console.h"
#include "program.h"
#include "trace.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>

// The chains of A, B and their sum, each by its first and last node, and the node
// allocated most recently.
nodptr start1, last1, start2, last2, start3, last3, node;

namespace {

// Puts a new node holding `value` at the end of the chain that runs from *s to *l.
void append(std::int16_t value, nodptr* s, nodptr* l)
{
    node = new number{value, nullptr};
    if (*s == nullptr)
        *s = node;
    else
        (*l)->link = node;
    *l = node;
}

// Appends the groups of `str`, cut into threes from its right end, to the chain *s .. *l.
void stoi(const std::string& str, nodptr* s, nodptr* l)
{
    TRACE_PHASE("stoi(str, s, l): groups of three from the right end of str", s, l, str.size());
    std::size_t i = str.size(); // characters left to group; the next one is str[i - 1]
    while (i != 0) {
        std::int16_t sum = 0;
        std::int16_t weight = 1;
        for (int j = 0; j < 3 && i != 0; ++j) {
            const signed char t = static_cast<signed char>(str[--i]);
            sum = static_cast<std::int16_t>(sum + (t - '0') * weight);
            weight = static_cast<std::int16_t>(weight * 10);
        }
        append(sum, s, l);
        TRACE("append(sum, s, l)", sum);
    }
}

// Adds the chains that begin at *s and *l into the sum chain. The chain at *l must have
// no more groups than the one at *s. A column sum is kept whole, carry and all: only its
// three low digits are ever written.
void add(nodptr* s, nodptr* l)
{
    TRACE_PHASE("add(s, l): p walks the chain at *s, q the one at *l, the sum into start3 .. last3", s, l);
    std::int16_t carry = 0;
    nodptr p = *s;
    nodptr q = *l;
    const watched_chain_pointers shown{{"p", &p}, {"q", &q}};
    for (; q != nullptr; p = p->link, q = q->link) {
        const std::int16_t sum = static_cast<std::int16_t>(q->info + p->info + carry);
        carry = static_cast<std::int16_t>(sum / 1000);
        append(sum, &start3, &last3);
        TRACE("sum = q->info + p->info + carry; carry = sum / 1000; append(sum, &start3, &last3)", sum,
              carry);
    }
    for (; p != nullptr; p = p->link) {
        const std::int16_t sum = static_cast<std::int16_t>(p->info + carry);
        carry = static_cast<std::int16_t>(sum / 1000);
        append(sum, &start3, &last3);
        TRACE("sum = p->info + carry; carry = sum / 1000; append(sum, &start3, &last3)", sum, carry);
    }
    if (carry != 0) {
        append(carry, &start3, &last3);
        TRACE("append(carry, &start3, &last3)", carry);
    }
}

// Writes the result line. Every group gives three digits but the most significant one,
// which loses its leading zeros.
void print()
{
    TRACE_PHASE("print(): the digits of each group from start3 on, least significant first, then reversed");
    // The digits, least significant first, in room for three a group counted beforehand:
    // a sum of ten million digits grown a digit at a time would be copied over and over.
    std::size_t groups = 0;
    for (nodptr p = start3; p != nullptr; p = p->link)
        ++groups;
    std::string sum(3 * groups, '0');
    std::size_t digits = 0;
    nodptr p = start3;
    const watched_chain_pointers shown{{"p", &p}};
    for (; p != nullptr; p = p->link) {
        std::int16_t i = p->info;
        if (p->link == nullptr) { // the most significant group
            for (int j = 0; j < 3 && i != 0; ++j, i = static_cast<std::int16_t>(i / 10))
                sum[digits++] = static_cast<char>('0' + i % 10);
            TRACE("the digits of p->info but its leading zeros", p->info);
        } else {
            for (int j = 0; j < 3; ++j, i = static_cast<std::int16_t>(i / 10))
                sum[digits++] = static_cast<char>('0' + i % 10);
            TRACE("the three low digits of p->info", p->info);
        }
    }
    sum.resize(digits);
    if (sum.empty())
        sum = "0";
    std::reverse(sum.begin(), sum.end());
    TRACE("std::reverse(sum.begin(), sum.end()): the result line", sum);
    std::cout << "\n  A+B= " << sum << '\n';
}

bool is_decimal(const std::string& line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Asks for one number until a line of digits comes. Gives false at the end of input.
bool enter_number(const char* prompt, std::string& line)
{
    for (;;) {
        std::cout << prompt;
        if (!read_line(line))
            return false;
        // A line written on another system may end in "\r\n".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (is_decimal(line))
            return true;
        std::cout << "\n  number is illegal.enter again.";
    }
}

} // namespace

// What --help says of this program, and the name its messages go by.
const program_description this_program = {
    "numchain",
    "Add two long non-negative decimal numbers, each typed as one line of digits.",
    "Each number is one line of the digits 0 to 9, of any length; an empty line is 0.\n"
    "A line with anything else in it, a blank or a sign too, is refused and asked for\n"
    "again; a carriage return before the line end is dropped.",
    "the input ended before both numbers were read",
};

int main(int argc, char* argv[])
try {
    start_program(argc, argv, this_program);
    start_trace();
    const watched_chain chain_a{"start1", &start1, "last1", &last1};
    const watched_chain chain_b{"start2", &start2, "last2", &last2};
    const watched_chain chain_sum{"start3", &start3, "last3", &last3};
    clrscr();
    std::string a;
    std::string b;
    if (!enter_number("\n  please enter number(A): ", a) ||
        !enter_number("\n  please enter number(B): ", b)) {
        report(this_program.early_end);
        return finish_program(1);
    }
    stoi(a, &start1, &last1);
    stoi(b, &start2, &last2);
    // The shorter number, by characters, goes second, as add requires.
    if (a.size() < b.size())
        add(&start2, &start1);
    else
        add(&start1, &start2);
    print();
    if (last1 != nullptr)
        std::cout << "  **" << last1->info << "--";
    getch();
    return finish_program(0);
} catch (...) {
    return report_failure();
}
