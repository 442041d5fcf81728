// Chain exercise 5 of the guide, got wrong as a learner gets it wrong: `release` deletes a
// node, then reads the link out of it. In a learning build, one without NDEBUG or with
// AddressSanitizer, every node of adders/chain.h is its own new and delete, so the read
// of freed memory is caught; learning_build_test.sh builds this file as a learner would
// and checks that it is.
#include "chain.h"

#include <cstdint>
#include <iostream>

namespace {

// As numchain's append.
void append(std::int16_t value, nodptr* s, nodptr* l)
{
    const nodptr node = new number{value, nullptr};
    if (*s == nullptr)
        *s = node;
    else
        (*l)->link = node;
    *l = node;
}

// The mistake: p = p->link runs after delete p.
void release(nodptr* s, nodptr* l)
{
    for (nodptr p = *s; p != nullptr; p = p->link)
        delete p;
    *s = nullptr;
    *l = nullptr;
}

} // namespace

int main()
{
    nodptr start1 = nullptr;
    nodptr last1 = nullptr;
    const std::int16_t groups[] = {567, 234, 1}; // 1234567, least significant group first
    for (const std::int16_t group : groups)
        append(group, &start1, &last1);
    release(&start1, &last1);
    std::cout << "released, and nothing noticed\n";
}
