// One node of a circular doubly linked ring of three-digit blocks, with a header node.
#pragma once

#include "node_pool.h"

#include <cstddef>
#include <cstdint>

// A ring holds one header node and zero or more block nodes; an empty ring is the header
// alone, linked to itself both ways. Blocks are appended just left of the header, so going
// right from the header meets them in the order they were appended, and going left meets
// them in reverse. For every node p: p->right->left == p and p->left->right == p.
struct plist {
    struct plist* left;  // the neighbour on the left
    std::int16_t num;    // a block's value, 0 to 999; in the header, the number of blocks
    struct plist* right; // the neighbour on the right

    // Nodes come from the pool and, like every node here, are never freed.
    static void* operator new(std::size_t) { return allocate_node<plist>(); }
    static void operator delete(void*) noexcept {}
};
