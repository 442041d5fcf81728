// Where the adders' list nodes come from.
#pragma once

#include <cstddef>
#include <new>

// Gives room for one Node. The adders allocate their nodes one at a time and never free
// them, and a number of a million digits takes a million nodes: handing them out of
// blocks of a few thousand saves most of what one allocation apiece costs, in memory (a
// node of 16 or 24 bytes would take 32 from the general allocator) and in time.
template <typename Node>
void* allocate_node()
{
    constexpr std::size_t block_nodes = 4096;
    static Node* block = nullptr;
    static std::size_t used = block_nodes;
    if (used == block_nodes) {
        block = static_cast<Node*>(::operator new(block_nodes * sizeof(Node)));
        used = 0;
    }
    return block + used++;
}
