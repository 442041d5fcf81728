// One node of a circular doubly linked ring of three-digit blocks, with a header node.
#pragma once

#include "node_pool.h"

#include <cstddef>
#include <cstdint>

// A ring holds one header node and zero or more block nodes; an empty ring is the header
// alone, linked to itself both ways. Blocks are appended just left of the header, so going
// right from the header meets them in the order they were appended, and going left meets
// them in reverse. For every node p: p->right->left == p and p->left->right == p.
//
// Why a header node: an empty ring is still one node, linked to itself, so makelist
// appends the same four links whether the ring is empty or not (numchain's append needs
// a case for the empty chain), and a walk ends when it comes back to the header, with no
// null to test. Why blocks go in just left of the header: a number is typed most
// significant block first, so walking left meets it least significant first, the way the
// carry runs; the sum is appended least significant first, so walking left meets it most
// significant first, the way it is written. Only `left` is ever walked: every append
// keeps `right` true to the invariant, but nothing reads it; and the header's count is
// kept up to date but never used. A block is three digits as typed, and a column sum with
// its carry (at most 1999) fits 16 bits; the ring keeps the block, temp % 1000, and passes
// the carry on.
struct plist {
    struct plist* left;  // the neighbour on the left
    std::int16_t num;    // a block's value, 0 to 999; in the header, the number of blocks
    struct plist* right; // the neighbour on the right

    // In the optimised build nodes come from a pool, and delete gives nothing back; in every
    // other build each node is its own new and delete (node_pool.h says why). The adders
    // free no node.
    static void* operator new(std::size_t size) { return new_node<plist>(size); }
    static void operator delete(void* node) noexcept { delete_node(node); }
};
