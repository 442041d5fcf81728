// A learner's ring whose links going right never come back to the header: the trace
// draws it as far as they go, and says where they stop.

#include "drawn_now.h"
#include "ring_trace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A ring whose blocks going right never come back to the header.
TEST(broken_ring, is_drawn_as_far_as_its_links_go)
{
    plist head{nullptr, 3, nullptr};
    plist blocks[3] = {{&head, 111, nullptr}, {&blocks[0], 222, nullptr}, {&blocks[1], 333, nullptr}};
    head.right = &blocks[0];
    head.left = &blocks[2];
    blocks[0].right = &blocks[1];
    blocks[1].right = &blocks[2];
    plist* list = &head;
    {
        blocks[2].right = &blocks[1]; // back to the second, never to the header
        const watched_ring ring{"list1", &list};
        EXPECT_EQ(drawn_now(ring),
                  "list1: [head 3] <-> [111] <-> [222] <-> [333] <-> \u2026 link to node 2 again");
    }
    {
        blocks[2].right = nullptr;
        const watched_ring ring{"list1", &list};
        EXPECT_EQ(drawn_now(ring),
                  "list1: [head 3] <-> [111] <-> [222] <-> [333] <-> \u2026 a null link: the header "
                  "not reached");
    }
}

} // namespace
