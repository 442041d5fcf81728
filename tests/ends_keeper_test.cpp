// The keeper of the first and the last few, on its own: what it keeps of runs that are
// short, exactly at its bound, one past it and very long.

#include "ends_keeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Each item kept, as its place among all; a gap as ".. N ..".
template <typename Keeper>
std::string kept(const Keeper& keeper)
{
    std::string shown;
    keeper.for_each(
        [&](std::size_t item, std::size_t k) { shown += std::to_string(item) + (item == k ? " " : "? "); },
        [&](std::size_t gap) { shown += ".. " + std::to_string(gap) + " .. "; });
    return shown;
}

struct keeper_row {
    const char* name;
    std::size_t items;                  // the items 0, 1, 2, ... added, each its own place
    std::string kept_as_three_and_two;  // ends_keeper<.., 3, 2>: whole up to 5
    std::string kept_as_two_whole_to_6; // ends_keeper<.., 2, 2, 6>: whole up to 6, else 2 .. 2
};

void PrintTo(const keeper_row& row, std::ostream* os) { *os << row.name; }

const keeper_row rows[] = {
    {"none", 0, "", ""},
    {"short", 2, "0 1 ", "0 1 "},
    {"exactly_the_head", 3, "0 1 2 ", "0 1 2 "},
    {"at_the_bound", 5, "0 1 2 3 4 ", "0 1 2 3 4 "},
    {"one_past_the_bound", 6, "0 1 2 .. 1 .. 4 5 ", "0 1 2 3 4 5 "},
    {"one_past_the_whole_run", 7, "0 1 2 .. 2 .. 5 6 ", "0 1 .. 3 .. 5 6 "},
    {"very_long", 1000000, "0 1 2 .. 999995 .. 999998 999999 ", "0 1 .. 999996 .. 999998 999999 "},
};

class ends_keeper_of : public testing::TestWithParam<keeper_row> {};

TEST_P(ends_keeper_of, keeps_the_first_and_the_last)
{
    const keeper_row& row = GetParam();
    ends_keeper<std::size_t, 3, 2> three_and_two;
    ends_keeper<std::size_t, 2, 2, 6> two_whole_to_6;
    ends_keeper<std::size_t, 3, 2> in_pieces;
    std::vector<std::size_t> all(row.items);
    for (std::size_t k = 0; k < row.items; ++k) {
        all[k] = k;
        three_and_two.add(k);
        two_whole_to_6.next() = k; // filled in place, as a step is
        two_whole_to_6.taken();
    }
    // At once, in pieces of 1, 2, 3, ... items, as the bytes of the dialogue come.
    for (std::size_t from = 0, piece = 1; from < row.items; from += piece, ++piece)
        in_pieces.add_all(all.data() + from, std::min(piece, row.items - from));
    EXPECT_EQ(kept(three_and_two), row.kept_as_three_and_two);
    EXPECT_EQ(kept(in_pieces), row.kept_as_three_and_two);
    EXPECT_EQ(kept(two_whole_to_6), row.kept_as_two_whole_to_6);
    EXPECT_EQ(three_and_two.count(), row.items);
    EXPECT_EQ(three_and_two.left_out(), row.items > 5 ? row.items - 5 : 0);
    // By place alone, as the nodes of a list are drawn, the same places are kept.
    std::string places;
    ends_keeper<std::size_t, 3, 2>::positions(
        row.items, [&](std::size_t k) { places += std::to_string(k) + " "; },
        [&](std::size_t gap) { places += ".. " + std::to_string(gap) + " .. "; });
    EXPECT_EQ(places, row.kept_as_three_and_two);
}

INSTANTIATE_TEST_SUITE_P(table, ends_keeper_of, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<keeper_row>& row) {
                             return std::string(row.param.name);
                         });

// Cleared, it starts again from nothing.
TEST(ends_keeper, cleared_starts_anew)
{
    ends_keeper<std::size_t, 3, 2> keeper;
    for (std::size_t k = 0; k < 10; ++k)
        keeper.add(k + 100);
    keeper.clear();
    keeper.add(0);
    EXPECT_EQ(kept(keeper), "0 ");
}

} // namespace
