// A learner's changed code may break the links of a chain: a node linked back
// to an earlier one, a last node the links never reach. The trace draws such a chain as
// far as its links go, within its bound, and says where they stop; it never walks on.

#include "chain_trace.h"
#include "drawing.h"
#include "drawn_now.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct chain_row {
    const char* name;
    int nodes;      // nodes 1 to `nodes`, each linked to the next
    int links_back; // the last node's link: to this node, or 0 for null
    int last;       // the node last1 points to, or 0 for one outside the chain
    std::string drawn;
};

void PrintTo(const chain_row& row, std::ostream* os) { *os << row.name; }

const chain_row chain_rows[] = {
    {"whole", 3, 0, 3, "start1 -> [1] -> [2] -> [3]<-last1 -> null"},
    {"linked_back_to_the_second", 3, 2, 0,
     "start1 -> [1] -> [2] -> [3] -> \u2026 link to node 2 again  (last1: \u2026 not reached)"},
    {"linked_to_itself", 1, 1, 0,
     "start1 -> [1] -> \u2026 link to node 1 again  (last1: \u2026 not reached)"},
    {"last_links_back", 3, 2, 3, "start1 -> [1] -> [2] -> [3]<-last1 -> \u2026 link to node 2 again"},
    {"last_outside_the_chain", 2, 0, 0, "start1 -> [1] -> [2] -> null  (last1: \u2026 not reached)"},
    {"a_long_circle_within_the_bound", 1000, 500, 0,
     "start1 -> [1] -> [2] -> [3] -> [4] -> [5] -> ... 990 nodes ... -> [996] -> [997] -> [998] -> [999] -> "
     "[1000] -> \u2026 link to node 500 again  (last1: \u2026 not reached)"},
};

class broken_chain : public testing::TestWithParam<chain_row> {};

TEST_P(broken_chain, is_drawn_as_far_as_its_links_go)
{
    const chain_row& row = GetParam();
    std::vector<number> nodes(static_cast<std::size_t>(row.nodes) + 1);
    for (int k = 0; k < row.nodes; ++k)
        nodes[static_cast<std::size_t>(k)] = {static_cast<std::int16_t>(k + 1),
                                              k + 1 < row.nodes ? &nodes[static_cast<std::size_t>(k) + 1]
                                              : row.links_back > 0
                                                  ? &nodes[static_cast<std::size_t>(row.links_back) - 1]
                                                  : nullptr};
    nodptr first = nodes.data();
    nodptr last = row.last > 0 ? &nodes[static_cast<std::size_t>(row.last) - 1] : &nodes.back();
    const watched_chain chain{"start1", &first, "last1", &last};
    EXPECT_EQ(drawn_now(chain), row.drawn);
}

INSTANTIATE_TEST_SUITE_P(table, broken_chain, testing::ValuesIn(chain_rows),
                         [](const testing::TestParamInfo<chain_row>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
