// One node of a singly linked chain of three-digit groups.
#pragma once

#include "node_pool.h"

#include <cstddef>
#include <cstdint>

// A chain runs from its least significant group to its most significant one: a number's
// first node holds its last three digits, and `link` leads to the next more significant
// group. The last node's `link` is null; an empty chain is a null first pointer.
struct number {
    std::int16_t info;   // the group's value: 0 to 999 in a number, up to 1999 in a sum
    struct number* link; // the next more significant group, or null

    // Nodes come from the pool and, like every node here, are never freed.
    static void* operator new(std::size_t) { return allocate_node<number>(); }
    static void operator delete(void*) noexcept {}
};

using nodptr = number*;
