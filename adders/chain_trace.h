// The chains of numchain as the trace watches them (trace/watch.h), drawn as a textbook
// draws a linked list:
//
//     start1 -> [789] -> [456]<-p -> [123]<-last1 -> null
#pragma once

#include "chain.h"
#include "list_walk.h"
#include "watch.h"

#include <cstddef>
#include <string>
#include <vector>

inline const number* chain_link(const number* node) { return node->link; }

// The chain from *first to *last. Nodes are only appended, and no node's value or place
// changes after, so a step notes only the last node, *last; its picture takes the first nodes
// from the start of the chain and the last ones from those appended most recently.
class watched_chain : public watch_of<watched_chain> {
public:
    watched_chain(const char* first_name, nodptr* first, const char* last_name, nodptr* last)
        : first_name_(first_name), first_(first), last_name_(last_name), last_(last)
    {
        pointer_words_ = {last_};
    }
    ~watched_chain() override { end_watch(); }

    structure_picture picture(const std::size_t* numbers, const std::string&,
                              const std::vector<noted_pointer>& pointers) const override
    {
        const number* const last = noted_node<number>(numbers[0]);
        std::size_t count = last == nullptr ? 0 : position_of(last);
        // A last node that the links from the first do not reach: the chain is drawn as
        // far as they go.
        const bool last_reached = count != no_node;
        if (!last_reached)
            count = walk_.counted();
        structure_picture picture{structure_kind::chain, first_name_, {}, {}, {}, 0, {}};
        walk_.draw(
            picture, count, *first_, [](const number* node) { return node->info; }, pointers, serial());
        picture.pointers.push_back({first_name_, count > 0 ? 1 : no_node, ""});
        picture.pointers.push_back(
            {last_name_, last_reached && count > 0 ? count : no_node, last_reached ? "" : "not reached"});
        return picture;
    }

    const char* name_at(const void* address) const override
    {
        return address == first_ ? first_name_ : address == last_ ? last_name_ : nullptr;
    }

    // The position of `node` in the chain, from 1, looked for among the last nodes and in
    // at most `walk` from the first; no_node when it is not there.
    std::size_t position_of(const number* node, std::size_t walk = no_node) const
    {
        walk_.count(*first_, nullptr);
        return walk_.position_of(node, *first_, walk);
    }

private:
    const char* first_name_;
    nodptr* first_;
    const char* last_name_;
    nodptr* last_;
    mutable list_walk<number, chain_link> walk_;
};

// Pointers that walk the watched chains, such as add's p and q, marked at their nodes.
using watched_chain_pointers = watched_list_pointers<watched_chain, number>;
