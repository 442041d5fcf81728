// The one walk of a watched list, that the chain's and the ring's pictures share: its
// count, how it ends, where a node stands and which node stands at a place, on whole
// lists and on the broken ones a learner's changed code can make.

#include "list_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct node {
    int value;
    node* next;
};

const node* next_of(const node* n) { return n->next; }

struct walk_row {
    const char* name;
    int nodes;     // nodes 1 to `nodes`, each linked to the next
    int last_link; // the last node's link: 0 null, k back to node k, -1 to the header
    std::size_t counted;
    std::size_t broken;
};

void PrintTo(const walk_row& row, std::ostream* os) { *os << row.name; }

constexpr std::size_t null_link = list_walk<node, next_of>::null_link;

const walk_row walk_rows[] = {
    {"empty_chain", 0, 0, 0, 0},
    {"one_node", 1, 0, 1, 0},
    {"a_chain", 30, 0, 30, 0},
    {"a_ring", 30, -1, 30, 0},
    {"a_cycle_back_to_node_7", 40, 7, 40, 7},
    {"linked_to_itself", 1, 1, 1, 1},
    {"a_null_link_in_a_ring", 5, 0, 5, null_link},
    {"a_long_cycle", 100000, 12345, 100000, 12345},
};

class walked_list : public testing::TestWithParam<walk_row> {};

TEST_P(walked_list, counts_its_nodes_and_says_how_it_ends)
{
    const walk_row& row = GetParam();
    node header{0, nullptr};
    std::vector<node> nodes(static_cast<std::size_t>(row.nodes));
    for (std::size_t k = 0; k < nodes.size(); ++k)
        nodes[k] = {static_cast<int>(k + 1), k + 1 < nodes.size() ? &nodes[k + 1] : nullptr};
    if (!nodes.empty() && row.last_link > 0)
        nodes.back().next = &nodes[static_cast<std::size_t>(row.last_link) - 1];
    if (!nodes.empty() && row.last_link < 0)
        nodes.back().next = &header;
    const node* const first = nodes.empty() ? nullptr : nodes.data();
    // A ring ends at its header, its null link a break; a chain ends at null.
    const bool ring = row.last_link < 0 || row.broken == null_link;
    list_walk<node, next_of> walk;
    walk.count(first, ring ? &header : nullptr);
    EXPECT_EQ(walk.counted(), row.counted);
    EXPECT_EQ(walk.broken(), row.broken);
    for (std::size_t position = 1; position <= row.counted; position += (row.counted + 6) / 7) {
        EXPECT_EQ(walk.position_of(&nodes[position - 1], first), position);
        EXPECT_EQ(walk.node_at(position, first), &nodes[position - 1]);
    }
    EXPECT_EQ(walk.position_of(&header, first), no_node);
}

INSTANTIATE_TEST_SUITE_P(table, walked_list, testing::ValuesIn(walk_rows),
                         [](const testing::TestParamInfo<walk_row>& row) {
                             return std::string(row.param.name);
                         });

// A list of a million nodes, appended one at a time and counted after each, as the
// pictures of a long phase count it: each count goes on from the node counted last.
TEST(walked_list, goes_on_from_the_node_counted_last)
{
    constexpr std::size_t million = 1000000;
    std::vector<node> nodes(million);
    list_walk<node, next_of> walk;
    for (std::size_t k = 0; k < million; ++k) {
        nodes[k] = {static_cast<int>(k + 1), nullptr};
        if (k > 0)
            nodes[k - 1].next = &nodes[k];
        walk.count(nodes.data(), nullptr);
    }
    EXPECT_EQ(walk.counted(), million);
    EXPECT_EQ(walk.broken(), 0U);
    EXPECT_EQ(walk.position_of(&nodes[million - 3], nodes.data(), 32), million - 2) << "among the last ones";
    EXPECT_EQ(walk.position_of(&nodes[million / 2], nodes.data(), 32), no_node) << "past a short walk";
    EXPECT_EQ(walk.position_of(&nodes[million / 2], nodes.data()), million / 2 + 1);
    EXPECT_EQ(walk.node_at(million / 2 + 1, nodes.data())->value, static_cast<int>(million / 2 + 1));
}

} // namespace
