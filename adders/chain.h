// One node of a singly linked chain of three-digit groups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// A chain runs from its least significant group to its most significant one: a number's
// first node holds its last three digits, and `link` leads to the next more significant
// group. The last node's `link` is null; an empty chain is a null first pointer.
struct number {
    std::int16_t info;    // the group's value: 0 to 999 in a number, up to 1999 in a sum
    struct number* link;  // the next more significant group, or null

    // Nodes are many, small and never freed. Handing them out of blocks of a few thousand
    // halves what each one costs, in memory and in time, against one allocation apiece.
    static void* operator new(std::size_t size);
    static void operator delete(void*) noexcept {}
};

using nodptr = number*;

inline void* number::operator new([[maybe_unused]] std::size_t size)
{
    constexpr std::size_t block_nodes = 4096;
    static number* block = nullptr;
    static std::size_t used = block_nodes;
    if (used == block_nodes) {
        block = static_cast<number*>(::operator new(block_nodes * sizeof(number)));
        used = 0;
    }
    return block + used++;
}
