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
// or going left, as add and print walk it:
//
//     *list going left: [head 3] <-> [333] <-> [222] <-> [111] <-> (head)
//
// The header shows its count as the ring holds it. A ring of more than 20 blocks shows
// its first 5 and its last 5 in the order drawn, each end reached from the header, and
// the number of blocks between, counted by one walk: the header's count is 16 bits and
// wraps past 32767, so it cannot tell. The walk is made only when the step is written.
// `newest`, the block just left of the header when the picture was taken, bounds the
// drawing, so a step kept for later shows the ring as it was then: appending changes no
// block's value and no block's left neighbour.
struct ring_picture {
    const char* name;
    const plist* head;
    const plist* newest;
    std::int16_t count;
    bool going_left;
};

inline ring_picture picture_of_ring(const char* name, const plist* head)
{
    return {name, head, head->left, head->num, false};
}

inline ring_picture picture_of_ring_going_left(const char* name, const plist* head)
{
    return {name, head, head->left, head->num, true};
}

inline void draw_value(std::string& out, const ring_picture& ring)
{
    constexpr std::size_t whole = 20; // a ring up to this many blocks is drawn whole
    constexpr std::size_t end = 5;    // else this many at each end
    const bool left = ring.going_left;
    auto next = [left](const plist* p) { return left ? p->left : p->right; };
    auto back = [left](const plist* p) { return left ? p->right : p->left; };
    const plist* const first = left ? ring.newest : ring.head->right; // the first block drawn
    const plist* const last = left ? ring.head->right : ring.newest;  // and the last

    out += ring.name;
    if (left)
        out += " going left";
    out += ": [head " + std::to_string(ring.count) + "]";
    std::size_t count = 0;
    if (ring.newest != ring.head) {
        for (const plist* p = ring.head->right;; p = p->right) {
            ++count;
            if (p == ring.newest)
                break;
        }
    }
    auto draw_block = [&out](const plist* p) { out += " <-> [" + std::to_string(p->num) + "]"; };
    if (count <= whole) {
        for (const plist* p = first; count > 0; p = next(p), --count)
            draw_block(p);
    } else {
        const plist* p = first;
        for (std::size_t k = 0; k < end; ++k, p = next(p))
            draw_block(p);
        out += " <-> ... " + std::to_string(count - 2 * end) + " blocks ...";
        const plist* far_end[end];
        p = last;
        for (std::size_t k = 0; k < end; ++k, p = back(p))
            far_end[end - 1 - k] = p;
        for (const plist* block : far_end)
            draw_block(block);
    }
    out += " <-> (head)";
}
