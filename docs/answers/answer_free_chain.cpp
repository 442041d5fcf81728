// answer_free_chain: builds the chain of a number as numchain does, then gives every node
// back, from the first to the last.
//
//   $ printf '1234567\n' | answer_free_chain
//   chain: 567 234 1
//   nodes freed: 3
//   chain:
//
// In its optimised build numchain takes its nodes from a pool that never gives memory back
// (adders/node_pool.h), where delete does nothing. Here, as in numchain's other builds,
// every node comes from plain new and delete returns it, so AddressSanitizer and valgrind
// see a node read after its delete.

#include <cstdint>
#include <iostream>
#include <string>

namespace {

// A node of the chain, as in adders/chain.h but without the pool.
struct number {
    std::int16_t info;
    number* link;
};

using nodptr = number*;

// numchain's stoi: cuts a line of digits into groups of three from its right end and
// appends them to the chain *s .. *l, least significant group first.
void stoi(const std::string& str, nodptr* s, nodptr* l)
{
    std::size_t i = str.size();
    while (i != 0) {
        std::int16_t sum = 0;
        std::int16_t weight = 1;
        for (int j = 0; j < 3 && i != 0; ++j) {
            sum = static_cast<std::int16_t>(sum + (str[--i] - '0') * weight);
            weight = static_cast<std::int16_t>(weight * 10);
        }
        const nodptr node = new number{sum, nullptr};
        if (*s == nullptr)
            *s = node;
        else
            (*l)->link = node;
        *l = node;
    }
}

// The answer: frees every node of the chain *s .. *l and leaves it empty, both pointers
// null. The link is read before its node is deleted: once deleted, the node is no longer
// there to read it from.
int release(nodptr* s, nodptr* l)
{
    int freed = 0;
    nodptr p = *s;
    while (p != nullptr) {
        const nodptr next = p->link;
        delete p;
        ++freed;
        p = next;
    }
    *s = nullptr;
    *l = nullptr;
    return freed;
}

void print_chain(nodptr start)
{
    std::cout << "chain:";
    for (nodptr p = start; p != nullptr; p = p->link)
        std::cout << ' ' << p->info;
    std::cout << '\n';
}

} // namespace

int main()
{
    std::string line;
    std::getline(std::cin, line);
    nodptr start1 = nullptr;
    nodptr last1 = nullptr;
    stoi(line, &start1, &last1);
    print_chain(start1);
    std::cout << "nodes freed: " << release(&start1, &last1) << '\n';
    print_chain(start1);
    return last1 == nullptr ? 0 : 1;
}
