// One node of a singly linked chain of three-digit groups.
#pragma once

#include "node_pool.h"

#include <cstddef>
#include <cstdint>

// A chain runs from its least significant group to its most significant one: a number's
// first node holds its last three digits, and `link` leads to the next more significant
// group. The last node's `link` is null; an empty chain is a null first pointer.
//
// Why base 1000 and least significant first: a group prints as exactly three digits, a
// column sum with its carry (at most 999 + 999 + 1 = 1999) fits 16 bits, and the carry runs
// from the low groups to the high ones, which is the one way a singly linked chain can be
// walked. The digits are typed the other way round, so the printer collects them least
// significant first and reverses them. A sum's node keeps its whole column sum, carry
// included (999 + 999 leaves 1998, where numring's ring keeps 998): only its three low
// digits are ever written. There is no header node, so every append first asks whether
// the chain is empty (`*s == nullptr` in numchain's append); numring's ring needs no such
// test.
struct number {
    std::int16_t info;   // the group's value: 0 to 999 in a number, up to 1999 in a sum
    struct number* link; // the next more significant group, or null

    // In the optimised build nodes come from a pool, and delete gives nothing back; in every
    // other build each node is its own new and delete (node_pool.h says why). The adders
    // free no node.
    static void* operator new(std::size_t size) { return new_node<number>(size); }
    static void operator delete(void* node) noexcept { delete_node(node); }
};

using nodptr = number*;
