// The elision every part of the trace shares: of a long run of items (the steps of a
// phase, the stretches of the dialogue, the bytes of a text, the nodes of a list) the
// first and the last few are kept, and the number between them is counted.
//
//     ends_keeper<char, 30, 30> bytes;   // whole up to 60 bytes, else 30 ... 30
//     ends_keeper<node, 5, 5, 20> nodes; // whole up to 20, else 5 ... 5
//
// It keeps them in constant room however many come: the first `head` in order, and the
// latest in a ring of `room_for_last` (enough for the last `tail`, and for everything
// after the head while the run is still short enough to be kept whole), a power of two,
// so that an item's place in it costs a mask.
#pragma once

#include <algorithm>
#include <cstddef>

// The least power of two that is at least n.
constexpr std::size_t power_of_two_from(std::size_t n, std::size_t p = 1)
{
    return p >= n ? p : power_of_two_from(n, 2 * p);
}

template <typename Item, std::size_t head, std::size_t tail, std::size_t whole = head + tail>
class ends_keeper {
    static_assert(whole >= head + tail, "a run kept whole holds its head and its tail");

public:
    static constexpr std::size_t room_for_last = power_of_two_from(std::max(tail, whole - head));

    // The room of the next item, to be filled in place, then taken().
    Item& next() { return count_ < head ? first_[count_] : last_[(count_ - head) % room_for_last]; }
    void taken() { ++count_; }
    void add(const Item& item)
    {
        next() = item;
        taken();
    }
    void clear() { count_ = 0; }
    void assign(const Item* items, std::size_t n)
    {
        clear();
        add_all(items, n);
    }

    // Adds n items at once, copying only those that can be kept: those that fill the head,
    // then of the rest at most the last room_for_last.
    void add_all(const Item* items, std::size_t n)
    {
        const std::size_t to_head = count_ < head ? std::min(n, head - count_) : 0;
        if (to_head > 0) // first_ + count_ is past the array once the head is full
            std::copy(items, items + to_head, first_ + count_);
        const std::size_t passed_over = n - to_head > room_for_last ? n - to_head - room_for_last : 0;
        count_ += to_head + passed_over;
        for (const Item* item = items + to_head + passed_over; item != items + n; ++item)
            add(*item);
    }

    // Adds what `other` kept of its run, and counts what it left out: the two runs as one.
    // A gap comes only after a full head, so that nothing skipped belongs in the head.
    void add_kept(const ends_keeper& other)
    {
        if (other.count_ == 0) // most steps write and read nothing
            return;
        other.for_each([this](const Item& item, std::size_t) { add(item); },
                       [this](std::size_t left_out) { count_ += left_out; });
    }

    std::size_t count() const { return count_; }
    std::size_t left_out() const { return count_ > whole ? count_ - head - tail : 0; }

    // Calls each(item, k) for the items kept, k their place from 0 among all, and
    // gap(left_out) where the left-out ones stood, if any.
    template <typename Each, typename Gap>
    void for_each(Each each, Gap gap) const
    {
        positions(
            count_, [&](std::size_t k) { each(at(k), k); }, gap);
    }

    // The same for `count` items that are not kept here but can be reached by their
    // place, as the nodes of a list: each(k) for each place shown.
    template <typename Each, typename Gap>
    static void positions(std::size_t count, Each each, Gap gap)
    {
        const bool is_cut = count > whole;
        const std::size_t first_end = is_cut ? head : count;
        for (std::size_t k = 0; k < first_end; ++k)
            each(k);
        if (!is_cut)
            return;
        gap(count - head - tail);
        for (std::size_t k = count - tail; k < count; ++k)
            each(k);
    }

    // The item at place k among all, for a k kept.
    const Item& at(std::size_t k) const { return k < head ? first_[k] : last_[(k - head) % room_for_last]; }

private:
    Item first_[head > 0 ? head : 1] = {};
    Item last_[room_for_last] = {};
    std::size_t count_ = 0;
};
