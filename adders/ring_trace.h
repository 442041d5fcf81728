// The rings of numring as the trace watches them (trace/watch.h), drawn as a textbook
// draws a circular doubly linked list with a header node:
//
//     list1: [head 3] <-> [111] <-> [222]<-h1 <-> [333] <-> (head)
#pragma once

#include "list_walk.h"
#include "ring.h"
#include "watch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The ring of the header *list, its blocks numbered from 1 going right, the header 0.
// Blocks are only appended just left of the header, and no block's value or place
// changes after, so a step notes the header, the block just left of it and the header's
// count; the picture takes the first blocks from the header going right and the last
// ones from those appended most recently.
class watched_ring : public watch_of<watched_ring> {
public:
    watched_ring(const char* name, plist** list) : name_(name), list_(list) {}
    ~watched_ring() override { end_watch(); }

    void note(std::size_t* numbers, std::string&) const override
    {
        const plist* const head = *list_;
        numbers[0] = reinterpret_cast<std::uintptr_t>(head);
        numbers[1] = reinterpret_cast<std::uintptr_t>(head != nullptr ? head->left : nullptr);
        numbers[2] = head != nullptr ? static_cast<std::uint16_t>(head->num) : 0;
    }

    structure_picture picture(const std::size_t* numbers, const std::string&,
                              const std::vector<noted_pointer>& pointers) const override
    {
        structure_picture picture{structure_kind::ring, name_, {}, {}, {}, 0, {}};
        if (numbers[0] == 0)
            return picture;
        // The block just left of the header, if the links going right reach it; else the
        // ring as far as they go.
        std::size_t count = position_of(noted_node<plist>(numbers[1]));
        if (count == no_node)
            count = walk_.counted();
        const auto header_count = static_cast<std::int16_t>(static_cast<std::uint16_t>(numbers[2]));
        picture.nodes.push_back({0, std::to_string(header_count), true, 0});
        walk_.draw(
            picture, count, first(), [](const plist* block) { return block->num; }, pointers, serial());
        picture.pointers.push_back({name_, 0, ""});
        ++picture.count;
        return picture;
    }

    const char* name_at(const void* address) const override { return address == list_ ? name_ : nullptr; }

    // The position of `block` in the ring, the header 0, looked for among the last blocks
    // and in at most `walk` from the first; no_node when it is not there.
    std::size_t position_of(const plist* block, std::size_t walk = no_node) const
    {
        if (*list_ != head_)
            head_ = *list_, walk_ = {}; // a ring given another header is counted anew
        if (block == head_)
            return 0;
        walk_.count(first(), head_);
        return walk_.position_of(block, first(), walk);
    }

private:
    static const plist* right_of(const plist* block) { return block->right; }
    const plist* first() const { return head_ != nullptr ? head_->right : nullptr; }

    const char* name_;
    plist** list_;
    mutable const plist* head_ = nullptr;
    mutable list_walk<plist, right_of> walk_;
};

// Pointers that walk the watched rings, such as add's h1 and h2, marked at their blocks.
using watched_ring_pointers = watched_list_pointers<watched_ring, plist>;
