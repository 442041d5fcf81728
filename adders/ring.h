// One node of a circular doubly linked ring of three-digit blocks, with a header node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// A ring holds one header node and zero or more block nodes; an empty ring is the header
// alone, linked to itself both ways. Blocks are appended just left of the header, so going
// right from the header meets them in the order they were appended, and going left meets
// them in reverse. For every node p: p->right->left == p and p->left->right == p.
struct plist {
    struct plist* left;  // the neighbour on the left
    std::int16_t num;    // a block's value, 0 to 999; in the header, the number of blocks
    struct plist* right; // the neighbour on the right

    // Nodes are many, small and never freed. Handing them out of blocks of a few thousand
    // saves, in memory and in time, what one allocation apiece would cost.
    static void* operator new(std::size_t size);
    static void operator delete(void*) noexcept {}
};

inline void* plist::operator new([[maybe_unused]] std::size_t size)
{
    constexpr std::size_t block_nodes = 4096;
    static plist* block = nullptr;
    static std::size_t used = block_nodes;
    if (used == block_nodes) {
        block = static_cast<plist*>(::operator new(block_nodes * sizeof(plist)));
        used = 0;
    }
    return block + used++;
}
