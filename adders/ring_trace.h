// The rings of numring as the trace watches them (trace/watch.h), drawn as a textbook
// draws a circular doubly linked list with a header node:
//
//     list1: [head 3] <-> [111] <-> [222]<-h1 <-> [333] <-> (head)
#pragma once

#include "ring.h"
#include "watch.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// A step notes a node by its address, which is all it has time for; where the node stands
// is worked out only if the step is shown.
inline std::size_t noted_node(const plist* node) { return reinterpret_cast<std::uintptr_t>(node); }
inline const plist* node_noted(std::size_t noted)
{
    // Only to find the block among the watched: nothing is read through it.
    const auto address = static_cast<std::uintptr_t>(noted);
    return reinterpret_cast<const plist*>(address); // NOLINT(performance-no-int-to-ptr)
}

// The ring of the header *list, its blocks numbered from 1 going right, the header 0.
// Blocks are only appended just left of the header, and no block's value or place
// changes after, so a step notes the header, the block just left of it and the header's
// count; the picture walks in from the header at either end.
class watched_ring : public watch_of<watched_ring> {
public:
    watched_ring(const char* name, plist** list) : name_(name), list_(list) {}
    ~watched_ring() override { end_watch(); }

    void note(std::size_t* numbers, std::string&) const override
    {
        const plist* const head = *list_;
        numbers[0] = noted_node(head);
        numbers[1] = noted_node(head != nullptr ? head->left : nullptr);
        numbers[2] = head != nullptr ? static_cast<std::uint16_t>(head->num) : 0;
    }
    std::size_t numbers_noted() const override { return 3; }

    structure_picture picture(const std::size_t* numbers, const std::string&,
                              const std::vector<noted_pointer>& pointers) const override
    {
        structure_picture picture{structure_kind::ring, name_, {}, {}, {}, 0, {}};
        if (node_noted(numbers[0]) == nullptr)
            return picture;
        // The block just left of the header, if the links going right reach it; else the
        // ring as far as they go.
        std::size_t count = position_of(node_noted(numbers[1]));
        if (count == noted_pointer::null)
            count = count_;
        const auto header_count = static_cast<std::int16_t>(static_cast<std::uint16_t>(numbers[2]));
        picture.nodes.push_back({node_id(name_, 0), std::to_string(header_count), true, 0});
        std::vector<noted_pointer> with_list = pointers;
        with_list.push_back({name_, serial(), 0});
        picture_nodes(
            picture, 1, count, [this](std::size_t k) { return std::to_string(block_at(k)->num); }, with_list,
            serial());
        ++picture.count;
        if (broken_ != 0 && count == count_)
            picture.end = broken_ == null_link ? "\u2026 a null link: the header not reached"
                                               : "\u2026 link to node " + std::to_string(broken_) + " again";
        return picture;
    }

    const char* name_at(const void* address) const override { return address == list_ ? name_ : nullptr; }

    // The position of `block` in the ring, the header 0, or null when it is not in it.
    std::size_t position_of(const plist* block) const
    {
        count_new_blocks();
        if (block == head_)
            return 0;
        const plist* p = newest_;
        // Left from the newest, unless the links are broken and left may lead anywhere.
        for (std::size_t position = count_; broken_ == 0 && position > 0 && count_ - position < recent;
             --position, p = p->left) {
            if (p == block)
                return position;
        }
        std::size_t position = 1;
        for (p = head_ != nullptr ? head_->right : nullptr; p != head_ && position <= count_;
             p = p->right, ++position) {
            if (p == block)
                return position;
        }
        return noted_pointer::null;
    }

private:
    static constexpr std::size_t recent = 32; // looked through first: most pointers are near the end

    // Counts the blocks appended since the last count, going right up to the header. A
    // learner's changed code may leave a null link, or link a block back to an earlier one
    // and never to the header: `mark`, moved to the block counted at each power of two, is
    // met again within twice the blocks the links reach, and then the ring is counted once
    // more, block by block, up to the first block met twice.
    void count_new_blocks() const
    {
        if (*list_ != head_)
            newest_ = head_ = *list_, count_ = 0, broken_ = 0, mark_ = nullptr, mark_count_ = 1;
        for (; head_ != nullptr && broken_ == 0 && newest_->right != head_; newest_ = newest_->right) {
            if (newest_->right == nullptr) {
                broken_ = null_link;
                return;
            }
            if (newest_->right == mark_)
                return count_up_to_the_circle();
            if (++count_ == 2 * mark_count_)
                mark_ = newest_->right, mark_count_ = count_;
        }
    }

    void count_up_to_the_circle() const
    {
        std::unordered_map<const plist*, std::size_t> met;
        count_ = 0;
        for (const plist* p = head_->right; met.count(p) == 0; p = p->right) {
            met[p] = ++count_;
            newest_ = p;
        }
        broken_ = met[newest_->right];
    }

    // From the header going right, or going left when that is nearer.
    const plist* block_at(std::size_t position) const
    {
        const plist* p = head_;
        if (position <= count_ / 2 || broken_ != 0) {
            for (std::size_t k = 0; k < position; ++k)
                p = p->right;
        } else {
            for (std::size_t k = count_ + 1; k > position; --k)
                p = p->left;
        }
        return p;
    }

    const char* name_;
    plist** list_;
    mutable const plist* head_ = nullptr;
    mutable const plist* newest_ = nullptr; // the last block counted
    mutable std::size_t count_ = 0;
    mutable const plist* mark_ = nullptr;
    mutable std::size_t mark_count_ = 1;
    // 0 while the links go round to the header; else where the last block links back
    // to, or null_link.
    static constexpr std::size_t null_link = static_cast<std::size_t>(-1);
    mutable std::size_t broken_ = 0;
};

// Pointers that walk the watched rings, such as add's h1 and h2, marked at their blocks.
class watched_ring_pointers : public watch_of<watched_ring_pointers> {
public:
    watched_ring_pointers(std::initializer_list<std::pair<const char*, plist* const*>> pointers)
    {
        for (const auto& [name, pointer] : pointers)
            pointers_.push_back({name, pointer, nullptr, 0, noted_pointer::null});
    }
    ~watched_ring_pointers() override { end_watch(); }
    bool is_structure() const override { return false; }

    void note(std::size_t* numbers, std::string&) const override
    {
        for (const followed& p : pointers_)
            *numbers++ = noted_node(*p.pointer);
    }
    std::size_t numbers_noted() const override { return pointers_.size(); }

    void pointers(const std::size_t* numbers, std::vector<noted_pointer>& out) const override
    {
        for (followed& p : pointers_) {
            find(p, node_noted(*numbers++));
            out.push_back({p.name, p.structure, p.position});
        }
    }

private:
    struct followed {
        const char* name;
        plist* const* pointer;
        const plist* at; // where it pointed when last found
        std::size_t structure;
        std::size_t position;
    };

    // A walk goes left, toward the header: the block is looked for that way from where
    // the pointer was found last, and only then in every ring.
    static void find(followed& p, const plist* block)
    {
        if (block == p.at)
            return;
        std::size_t position = p.position;
        const plist* on = block != nullptr && position != noted_pointer::null ? p.at : nullptr;
        while (on != nullptr && on != block && position > 0) {
            on = on->left;
            --position;
        }
        if (block == nullptr)
            p.position = noted_pointer::null;
        else
            p.position = on == block ? position : look_for(block, p.structure);
        p.at = block;
    }

    static std::size_t look_for(const plist* block, std::size_t& structure)
    {
        for (const watch* w : live_watches()) {
            const auto* ring = dynamic_cast<const watched_ring*>(w);
            if (ring != nullptr && ring->position_of(block) != noted_pointer::null) {
                structure = ring->serial();
                return ring->position_of(block);
            }
        }
        return noted_pointer::null;
    }

    mutable std::vector<followed> pointers_;
};
