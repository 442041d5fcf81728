// Drawings of a ring for the trace (console/trace.h), one line each, as a textbook draws
// a circular doubly linked list with a header node.
#pragma once

#include "ring.h"
#include "trace.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The ring of the header `head`, going right from the header until it comes back:
//
//     list1: [head 3] <-> [111] <-> [222] <-> [333] <-> (head)
//
// The header shows its count as the ring holds it. A ring of more than 20 blocks shows
// the first 5 going right and the last 5, reached going left from the header, with "..."
// between: the count is 16 bits and wraps past 32767, and counting the blocks would take a
// walk, so no number is given. `newest`, the block just left of the header when the
// picture was taken, is where the drawing ends, so a step kept for later shows the ring as
// it was then: appending changes no block's value and no block's left neighbour.
struct ring_picture {
    const char* name;
    const plist* head;
    const plist* newest;
    std::int16_t count;
};

inline ring_picture picture_of_ring(const char* name, const plist* head)
{
    return {name, head, head->left, head->num};
}

inline void draw_value(std::string& out, const ring_picture& ring)
{
    constexpr std::size_t whole = 20; // a ring up to this many blocks is drawn whole
    constexpr std::size_t end = 5;    // else this many at each end
    ((out += ring.name) += ": [head ") += std::to_string(ring.count) + "]";
    const plist* p = ring.head;
    std::size_t seen = 0;
    if (ring.newest != ring.head) {
        do {
            p = p->right;
            ++seen;
        } while (p != ring.newest && seen <= whole);
    }
    if (seen <= whole) {
        for (const plist* q = ring.head->right; seen > 0; q = q->right, --seen)
            out += " <-> [" + std::to_string(q->num) + "]";
    } else {
        const plist* q = ring.head->right;
        for (std::size_t k = 0; k < end; ++k, q = q->right)
            out += " <-> [" + std::to_string(q->num) + "]";
        out += " <-> ...";
        const plist* last[end];
        q = ring.newest;
        for (std::size_t k = 0; k < end; ++k, q = q->left)
            last[end - 1 - k] = q;
        for (const plist* block : last)
            out += " <-> [" + std::to_string(block->num) + "]";
    }
    out += " <-> (head)";
}
