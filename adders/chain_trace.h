// The chains of numchain as the trace watches them (trace/watch.h), drawn as a textbook
// draws a linked list:
//
//     start1 -> [789] -> [456]<-p -> [123]<-last1 -> null
#pragma once

#include "chain.h"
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
inline std::size_t noted_node(nodptr node) { return reinterpret_cast<std::uintptr_t>(node); }
inline nodptr node_noted(std::size_t noted)
{
    // Only to find the node among the watched: nothing is read through it.
    return reinterpret_cast<nodptr>(static_cast<std::uintptr_t>(noted)); // NOLINT(performance-no-int-to-ptr)
}

// The chain from *first to *last. Nodes are only appended, and no node's value or place
// changes after, so a step notes only the last node; its picture takes the first nodes
// from the start of the chain and the last ones from those appended most recently.
class watched_chain : public watch_of<watched_chain> {
public:
    watched_chain(const char* first_name, nodptr* first, const char* last_name, nodptr* last)
        : first_name_(first_name), first_(first), last_name_(last_name), last_(last)
    {
    }
    ~watched_chain() override { end_watch(); }

    void note(std::size_t* numbers, std::string&) const override { numbers[0] = noted_node(*last_); }
    std::size_t numbers_noted() const override { return 1; }

    structure_picture picture(const std::size_t* numbers, const std::string&,
                              const std::vector<noted_pointer>& pointers) const override
    {
        const nodptr last = node_noted(numbers[0]);
        std::size_t count = last == nullptr ? 0 : position_of(last);
        // A last node that the links from the first do not reach: the chain is drawn as
        // far as they go.
        const bool last_reached = last == nullptr || count > 0;
        if (!last_reached)
            count = count_;
        std::vector<noted_pointer> with_ends = pointers;
        with_ends.push_back({first_name_, serial(), count > 0 ? 1 : noted_pointer::null});
        with_ends.push_back({last_name_, serial(), last_reached && count > 0 ? count : noted_pointer::null});
        structure_picture picture{structure_kind::chain, first_name_, {}, {}, {}, 0, {}};
        picture_nodes(
            picture, 1, count, [this](std::size_t k) { return std::to_string(node_at(k)->info); }, with_ends,
            serial());
        if (!last_reached)
            picture.pointers.back().place = "not reached";
        if (linked_again_ != 0 && !(last_reached && count < count_))
            picture.end = "\u2026 link to node " + std::to_string(linked_again_) + " again";
        return picture;
    }

    const char* name_at(const void* address) const override
    {
        return address == first_ ? first_name_ : address == last_ ? last_name_ : nullptr;
    }

    // The position of `node` in the chain, from 1, or 0 when it is not in it: among the
    // nodes appended last, else by a walk from the first.
    std::size_t position_of(nodptr node) const
    {
        count_new_nodes();
        for (std::size_t position = count_; position > 0 && count_ - position < recent; --position) {
            if (recent_[(position - 1) % recent] == node)
                return position;
        }
        std::size_t position = 1;
        for (nodptr p = *first_; p != nullptr && position <= count_; p = p->link, ++position) {
            if (p == node)
                return position;
        }
        return 0;
    }

private:
    static constexpr std::size_t recent = 32; // the nodes appended last, kept for the pictures

    // Counts the nodes appended since the last count, up to *last. A learner's changed
    // code may link a node back to an earlier one: `mark`, moved to the node counted at
    // each power of two, is met again within twice the nodes that the links reach, and
    // then the chain is counted once more, node by node, up to the first node met twice.
    void count_new_nodes() const
    {
        for (nodptr next = newest_ == nullptr ? *first_ : newest_->link;
             linked_again_ == 0 && newest_ != *last_ && next != nullptr; next = next->link) {
            if (next == mark_)
                return count_up_to_the_circle();
            newest_ = next;
            recent_[count_++ % recent] = next;
            if (count_ == 2 * mark_count_)
                mark_ = next, mark_count_ = count_;
        }
    }

    void count_up_to_the_circle() const
    {
        std::unordered_map<const number*, std::size_t> met;
        count_ = 0;
        for (nodptr p = *first_; met.count(p) == 0; p = p->link) {
            met[p] = ++count_;
            newest_ = p;
            recent_[(count_ - 1) % recent] = p;
            if (p->link == nullptr) // the links have changed since: no circle after all
                break;
        }
        mark_ = nullptr;
        mark_count_ = count_;
        if (newest_->link != nullptr)
            linked_again_ = met[newest_->link];
    }

    nodptr node_at(std::size_t position) const
    {
        if (count_ - (position - 1) <= recent)
            return recent_[(position - 1) % recent];
        nodptr p = *first_;
        for (std::size_t k = 1; k < position; ++k)
            p = p->link;
        return p;
    }

    const char* first_name_;
    nodptr* first_;
    const char* last_name_;
    nodptr* last_;
    mutable nodptr newest_ = nullptr; // the last node counted
    mutable std::size_t count_ = 0;
    mutable nodptr recent_[recent] = {};
    mutable nodptr mark_ = nullptr;
    mutable std::size_t mark_count_ = 1;
    mutable std::size_t linked_again_ = 0; // the position of the node the last one links back to
};

// Pointers that walk the watched chains, such as add's p and q, marked at their nodes.
class watched_chain_pointers : public watch_of<watched_chain_pointers> {
public:
    watched_chain_pointers(std::initializer_list<std::pair<const char*, const nodptr*>> pointers)
    {
        for (const auto& [name, pointer] : pointers)
            pointers_.push_back({name, pointer, nullptr, 0, noted_pointer::null});
    }
    ~watched_chain_pointers() override { end_watch(); }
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
        const nodptr* pointer;
        nodptr at;             // where it pointed when last found
        std::size_t structure; // the chain it points into, by its watch's serial
        std::size_t position;
    };

    // A walk goes on along the links: the node is looked for ahead of where the pointer
    // was found last, and only then in every chain.
    static void find(followed& p, nodptr node)
    {
        if (node == p.at)
            return;
        std::size_t position = p.position;
        nodptr ahead = node != nullptr && position != noted_pointer::null ? p.at : nullptr;
        // A few links on at most: the chains' own count bounds the search after that, even
        // in a chain whose links run in a circle.
        for (int links = 0; ahead != nullptr && ahead != node && links < 64; ++links) {
            ahead = ahead->link;
            ++position;
        }
        if (node == nullptr)
            p.position = noted_pointer::null;
        else
            p.position = ahead == node ? position : look_for(node, p.structure);
        p.at = node;
    }

    static std::size_t look_for(nodptr node, std::size_t& structure)
    {
        for (const watch* w : live_watches()) {
            const auto* chain = dynamic_cast<const watched_chain*>(w);
            if (chain != nullptr && chain->position_of(node) != 0) {
                structure = chain->serial();
                return chain->position_of(node);
            }
        }
        return noted_pointer::null;
    }

    mutable std::vector<followed> pointers_;
};
