// A watched list as its links run, the one walk that the chain's and the ring's pictures
// share (adders/chain_trace.h, adders/ring_trace.h): its nodes counted from the first,
// where a node stands, the node at a place, and how the list ends.
//
// The adders free no node and change no link once a node is appended, so a count goes on
// from the node counted last: a step's picture costs only the nodes appended since the
// one before. The last few counted are kept at hand, for the pictures' last nodes and the
// pointers near the end.
//
// A learner's changed code may break the links. Every walk is bounded by the count: a
// link back to an earlier node is met within twice the nodes the links reach (a mark
// moved to the node counted at each power of two), and the list is then counted once
// more, up to the first node met twice. A list so broken draws as "link to node 7
// again", never as a hang.
#pragma once

#include "ends_keeper.h"
#include "watch.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// A node as a step noted it, by its address: only to find it among the watched, nothing
// is read through it.
template <typename Node>
const Node* noted_node(std::size_t noted)
{
    return reinterpret_cast<const Node*>(
        static_cast<std::uintptr_t>(noted)); // NOLINT(performance-no-int-to-ptr)
}

// The nodes a step shown may point at, near either end of a list: more than a phase's
// first steps shown.
constexpr std::size_t near_an_end = 64;

// `link` gives the node after a node; a template argument, it is compiled into the walk,
// so that counting a node costs no call.
template <typename Node, const Node* (*link)(const Node*)>
class list_walk {
public:
    static constexpr std::size_t null_link = static_cast<std::size_t>(-1);

    // Counts on along the links from `first` (or from the node counted last) until they
    // reach `end`: null for a chain, the header for a ring.
    void count(const Node* first, const Node* end)
    {
        for (const Node* next = newest_ == nullptr ? first : link(newest_); broken_ == 0 && next != end;
             next = link(next)) {
            if (next == nullptr) {
                broken_ = null_link;
                return;
            }
            if (next == mark_)
                return count_up_to_the_circle(first, end);
            newest_ = next;
            recent_[count_++ % near_an_end] = next;
            if (count_ == 2 * mark_count_)
                mark_ = next, mark_count_ = count_;
        }
    }

    std::size_t counted() const { return count_; }
    std::size_t broken() const { return broken_; }

    // The position of `node` among those counted, from 1: among the last ones, else by a
    // walk of at most `walk` nodes from `first`; no_node when it is not there.
    std::size_t position_of(const Node* node, const Node* first, std::size_t walk = no_node) const
    {
        for (std::size_t position = count_; position > 0 && count_ - position < near_an_end; --position) {
            if (recent_[(position - 1) % near_an_end] == node)
                return position;
        }
        std::size_t position = 1;
        for (const Node* p = first; position <= count_ && position <= walk; p = link(p), ++position) {
            if (p == node)
                return position;
        }
        return no_node;
    }

    // Draws the first `count` nodes counted from `first` into `picture`: all of them, or
    // the first and last structure_end around a gap, each by the number value_of(node)
    // gives; the pointers into the list of the watch `serial`, those into the gap with
    // their place in words; and how the list ends after them, if its links are broken.
    template <typename Value_of>
    void draw(structure_picture& picture, std::size_t count, const Node* first, Value_of value_of,
              const std::vector<noted_pointer>& pointers, std::size_t serial) const
    {
        const bool cut = count > whole_structure;
        picture.nodes.reserve(cut ? 2 * structure_end + 1 : count);
        ends_keeper<char, structure_end, structure_end, whole_structure>::positions(
            count,
            [&](std::size_t k) {
                picture.nodes.push_back({k + 1, std::to_string(value_of(node_at(k + 1, first)))});
            },
            [&](std::size_t gap) {
                picture.nodes.push_back({0, "", false, gap});
            });
        for (const noted_pointer& p : pointers) {
            if (p.structure == serial) { // into the gap: past the first and before the last ends
                const bool in_gap = cut && p.position > structure_end && p.position <= count - structure_end;
                picture.pointers.push_back(
                    {p.name, p.position, in_gap ? place_in_words(p.position, count) : ""});
            }
        }
        picture.count = count;
        if (broken_ != 0 && count == count_)
            picture.end = broken_ == null_link ? "\u2026 a null link: the header not reached"
                                               : "\u2026 link to node " + std::to_string(broken_) + " again";
    }

    // The node at `position`, from 1, of those counted.
    const Node* node_at(std::size_t position, const Node* first) const
    {
        if (count_ - (position - 1) <= near_an_end)
            return recent_[(position - 1) % near_an_end];
        const Node* p = first;
        for (std::size_t k = 1; k < position; ++k)
            p = link(p);
        return p;
    }

private:
    void count_up_to_the_circle(const Node* first, const Node* end)
    {
        std::unordered_map<const Node*, std::size_t> met;
        count_ = 0;
        for (const Node* p = first; p != nullptr && p != end && met.count(p) == 0; p = link(p)) {
            met[p] = ++count_;
            newest_ = p;
            recent_[(count_ - 1) % near_an_end] = p;
        }
        mark_ = nullptr;
        mark_count_ = count_;
        const Node* const after = newest_ != nullptr ? link(newest_) : end;
        broken_ = after == end ? 0 : after == nullptr ? null_link : met[after];
    }

    const Node* newest_ = nullptr; // the node counted last
    std::size_t count_ = 0;
    const Node* recent_[near_an_end] = {}; // the last counted, in a ring
    const Node* mark_ = nullptr;
    std::size_t mark_count_ = 1;
    std::size_t broken_ = 0; // 0, or the position of the node the last one links back to, or null_link
};

// Pointers that walk the watched lists of one kind, `List` (the chain's or the ring's),
// marked at their nodes, such as add's p and q. A step shown has its pointers near an end
// of their list: its first steps near where the walks begin, its last ones near where
// they end. So a pointer is looked for near the ends of every list of the kind, its own
// first, and only then in each list whole. A null pointer is drawn in the list it was
// last found in.
template <typename List, typename Node>
class watched_list_pointers : public watch_of<watched_list_pointers<List, Node>> {
public:
    watched_list_pointers(std::initializer_list<std::pair<const char*, Node* const*>> pointers)
    {
        for (const auto& [name, pointer] : pointers) {
            pointers_.push_back({name, 0});
            this->pointer_words_.push_back(pointer);
        }
    }
    ~watched_list_pointers() override { this->end_watch(); }
    bool is_structure() const override { return false; }

    void pointers(const std::size_t* numbers, const std::vector<const watch*>& watches,
                  std::vector<noted_pointer>& out) const override
    {
        for (followed& p : pointers_) {
            const Node* const node = noted_node<Node>(*numbers++);
            const std::size_t position = node != nullptr ? look_for(node, p.structure, watches) : no_node;
            out.push_back({p.name, p.structure, position});
        }
    }

private:
    struct followed {
        const char* name;
        std::size_t structure; // the list it pointed into when last found, by its watch's serial
    };

    static std::size_t look_for(const Node* node, std::size_t& structure,
                                const std::vector<const watch*>& watches)
    {
        for (const std::size_t walk : {near_an_end, no_node}) {
            for (const bool own : {true, false}) {
                for (const watch* w : watches) {
                    const auto* list = dynamic_cast<const List*>(w);
                    if (list == nullptr || (list->serial() == structure) != own)
                        continue;
                    if (const std::size_t position = list->position_of(node, walk); position != no_node) {
                        structure = list->serial();
                        return position;
                    }
                }
            }
        }
        return no_node;
    }

    mutable std::vector<followed> pointers_;
};
