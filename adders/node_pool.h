// Where the adders' list nodes come from.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include <sys/mman.h>

// The pool serves the optimised build alone: NDEBUG defined and AddressSanitizer off. In
// every other build, a learner's own `g++ -g` among them, each node is its own new and
// delete, so that AddressSanitizer and valgrind see every node and catch a use after
// free; from the pool, a deleted node would still be there to read.
// g++ tells of AddressSanitizer by __SANITIZE_ADDRESS__, clang++ by __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define ADDRESS_SANITIZER_ON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADDRESS_SANITIZER_ON 1
#endif
#endif
#if defined(NDEBUG) && !defined(ADDRESS_SANITIZER_ON)
#define NODES_FROM_POOL 1
#else
#define NODES_FROM_POOL 0
#endif

// Hands out room for nodes of one size from blocks that are never given back. The adders
// allocate their nodes one at a time and never free them, and a number of ten million
// digits takes millions of nodes: one allocation apiece would cost most of the time, and
// memory too (a node of 16 or 24 bytes would take 32 from the general allocator).
//
// The blocks double from 64 KiB up to 16 MiB, so a short sum reserves little and a long one takes few
// blocks. From 2 MiB on a block is mapped on a 2 MiB boundary, in whole huge pages, and
// the kernel is asked to back it with them: one page fault then brings in 2 MiB instead
// of 4 KiB, and the first touch of a node is what the adders' time goes in. Where the
// system has no huge pages for it, the advice is ignored and the block is made of
// ordinary pages, as the smaller blocks are.
template <std::size_t node_size>
class node_pool {
public:
    // Throws std::bad_alloc when the system gives no more memory.
    void* allocate()
    {
        if (static_cast<std::size_t>(end_ - next_) < node_size)
            take_block();
        void* const node = next_;
        next_ += node_size;
        return node;
    }

private:
    static constexpr std::size_t first_block = std::size_t{64} << 10;
    static constexpr std::size_t huge_page = std::size_t{2} << 20;
    // Past this a block stops growing: the room reserved and not yet used, which counts
    // against any limit on the address space, stays under 16 MiB.
    static constexpr std::size_t largest_block = std::size_t{16} << 20;

    // Called once a block: kept out of allocate, whose every call it would otherwise slow.
    [[gnu::noinline]] void take_block()
    {
        block_ = block_size_ < huge_page ? static_cast<char*>(::operator new(block_size_))
                                         : map_in_huge_pages(block_size_);
        next_ = block_;
        end_ = block_ + block_size_;
        block_size_ = std::min(2 * block_size_, largest_block);
    }

    // Maps `size` bytes, a multiple of huge_page, starting on a huge page boundary: maps a
    // huge page more than that and unmaps what lies outside the boundaries.
    static char* map_in_huge_pages(std::size_t size)
    {
        void* const mapped =
            mmap(nullptr, size + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        char* const first = static_cast<char*>(mapped);
        const std::size_t before =
            (huge_page - reinterpret_cast<std::uintptr_t>(first) % huge_page) % huge_page;
        if (before != 0)
            munmap(first, before);
        munmap(first + before + size, huge_page - before);
#ifdef MADV_HUGEPAGE
        madvise(first + before, size, MADV_HUGEPAGE); // a refusal leaves ordinary pages
#endif
        return first + before;
    }

    // The current block from its start, kept for a leak checker: one that finds no pointer
    // to the start of a block takes it for lost. next_ .. end_ is not handed out yet.
    char* block_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::size_t block_size_ = first_block; // the size of the next block
};

// Room for one Node: from Node's own pool in the optimised build, from the general
// allocator in every other.
template <typename Node>
void* new_node([[maybe_unused]] std::size_t size)
{
#if NODES_FROM_POOL
    static node_pool<sizeof(Node)> pool; // constant-initialised: no guard on each call
    return pool.allocate();
#else
    return ::operator new(size);
#endif
}

// Gives a node's room back in every build but the optimised one, whose pool keeps all it
// hands out until the program ends.
inline void delete_node([[maybe_unused]] void* node) noexcept
{
#if !NODES_FROM_POOL
    ::operator delete(node);
#endif
}
