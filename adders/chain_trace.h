// Drawings of a chain for the trace (console/trace.h), one line each, as a textbook
// draws a linked list.
#pragma once

#include "chain.h"
#include "trace.h"

#include <cstddef>
#include <string>

// The name of the chain pointer that `pointer` points to, such as "start1". The program
// that draws its chains defines it, since the pointers are its own.
const char* name_of(const nodptr* pointer);

// A pointer to a chain pointer, drawn as the code writes it: &start1.
inline void draw_value(std::string& out, const nodptr* pointer) { (out += '&') += name_of(pointer); }

// The chain from *first to *last as they stand, under the pointers' names:
//
//     start1 -> [789] -> [456] -> [123] -> null  (last1 = [123])
//
// A chain of more than 20 nodes shows its first and last 5 and the number between. The
// drawing stops at the last node, so a step kept for later shows the chain as it was when
// the step was taken, however far it has grown since. It costs one walk, made only when
// the step is written.
struct chain_picture {
    const nodptr* first_pointer;
    nodptr first;
    const nodptr* last_pointer;
    nodptr last;
};

inline chain_picture picture_of_chain(const nodptr* first, const nodptr* last)
{
    return {first, *first, last, *last};
}

inline void draw_node(std::string& out, nodptr p) { out += "[" + std::to_string(p->info) + "]"; }

inline void draw_value(std::string& out, const chain_picture& chain)
{
    constexpr std::size_t whole = 20; // a chain up to this long is drawn whole
    constexpr std::size_t end = 5;    // else this many nodes at each end
    nodptr shown[whole];              // the first nodes, up to `whole` of them
    nodptr tail[end];                 // the last `end` nodes met, in a ring
    std::size_t count = 0;
    for (nodptr p = chain.first; p != nullptr; p = p == chain.last ? nullptr : p->link) {
        if (count < whole)
            shown[count] = p;
        tail[count % end] = p;
        ++count;
    }
    out += name_of(chain.first_pointer);
    if (count <= whole) {
        for (std::size_t k = 0; k < count; ++k)
            draw_node(out += " -> ", shown[k]);
    } else {
        for (std::size_t k = 0; k < end; ++k)
            draw_node(out += " -> ", shown[k]);
        out += " -> ... " + std::to_string(count - 2 * end) + " nodes ...";
        for (std::size_t k = count - end; k < count; ++k)
            draw_node(out += " -> ", tail[k % end]);
    }
    ((out += " -> null  (") += name_of(chain.last_pointer)) += " = ";
    if (chain.last == nullptr)
        out += "null";
    else
        draw_node(out, chain.last);
    out += ')';
}

// How the newest node was linked in at the end of the chain *s .. *l: as its only node,
// or behind the last one. Drawn as the assignments the code made.
struct chain_link {
    const nodptr* s;
    const nodptr* l;
    bool into_empty_chain;
};

inline void draw_value(std::string& out, const chain_link& link)
{
    const char* first = name_of(link.s);
    const char* last = name_of(link.l);
    if (link.into_empty_chain)
        ((((out += first) += " = ") += last) += " = node");
    else
        ((((out += last) += "->link = node; ") += last) += " = node");
}
