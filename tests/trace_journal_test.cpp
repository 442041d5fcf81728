// The journal of a run's trace, made and thrown away row by row in one process: which
// steps of a phase become record steps, with what numbers and markers, and that a step
// held back until its phase ends draws the structures as they stood when it was taken,
// through a watch that has gone by then.

#include "chain.h"
#include "chain_trace.h"
#include "trace.h"
#include "view.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// The record as the run ended.
class kept_record : public trace_view {
public:
    explicit kept_record(trace_record& into) : into_(into) {}
    void run_ended(const trace_record& record, bool) override { into_ = record; }

private:
    trace_record& into_;
};

nodptr first = nullptr;
nodptr last = nullptr;

void append(std::int16_t value)
{
    const nodptr made = new number{value, nullptr};
    (first == nullptr ? first : last->link) = made;
    last = made;
}

void free_the_chain()
{
    while (first != nullptr) {
        const nodptr next = first->link;
        delete first;
        first = next;
    }
    last = nullptr;
}

// A phase of `steps` steps, each appending a node to the watched chain and moving p onto
// it. p's watch goes before its phase ends, as add's pointers go in numchain.
void phase_of(long steps)
{
    TRACE_PHASE("a phase of steps", steps);
    nodptr p = nullptr;
    const watched_chain_pointers shown{{"p", &p}};
    for (long n = 1; n <= steps; ++n) {
        append(static_cast<std::int16_t>(n % 1000));
        p = last;
        TRACE("append(n % 1000)", n);
    }
}

struct journal_row {
    const char* name;
    long steps;
};

void PrintTo(const journal_row& row, std::ostream* os) { *os << row.name; }

const journal_row journal_rows[] = {
    {"no_step", 0},      {"one_step", 1},         {"forty_steps", 40},          {"forty_one_steps", 41},
    {"fifty_steps", 50}, {"fifty_one_steps", 51}, {"a_million_steps", 1000000},
};

class journal : public testing::TestWithParam<journal_row> {};

TEST_P(journal, keeps_the_first_40_steps_and_the_last_10)
{
    const long steps = GetParam().steps;
    trace_record record;
    start_trace(std::make_unique<kept_record>(record));
    {
        const watched_chain chain{"first", &first, "last", &last};
        phase_of(steps);
    }
    end_trace_run();

    ASSERT_EQ(record.phases.size(), 1U);
    EXPECT_EQ(record.phases[0].steps_taken, steps);
    EXPECT_EQ(record.phases[0].left_out, steps > 50 ? steps - 50 : 0);
    std::vector<long> expected;
    for (long n = 1; n <= steps; ++n) {
        if (n <= 40 || n > steps - 10)
            expected.push_back(n);
    }
    ASSERT_EQ(record.steps.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const trace_step& step = record.steps[k];
        const long n = expected[k];
        EXPECT_EQ(step.number_in_phase, n);
        EXPECT_EQ(step.left_out_before, k == 40 && steps > 50 ? steps - 50 : 0) << "step " << n;
        ASSERT_EQ(step.values.size(), 1U);
        EXPECT_EQ(step.values[0].value, std::to_string(n));
        // The chain as it stood at the step: n nodes, the last holding n % 1000, p on it.
        ASSERT_EQ(step.structures.size(), 1U);
        const structure_picture& picture = *step.structures[0];
        EXPECT_EQ(picture.count, static_cast<std::size_t>(n)) << "step " << n;
        EXPECT_EQ(picture.nodes.back().value, std::to_string(n % 1000)) << "step " << n;
        ASSERT_FALSE(picture.pointers.empty());
        EXPECT_EQ(picture.pointers[0].name, "p");
        EXPECT_EQ(picture.pointers[0].target, static_cast<std::size_t>(n)) << "step " << n;
    }
    free_the_chain();
}

INSTANTIATE_TEST_SUITE_P(table, journal, testing::ValuesIn(journal_rows),
                         [](const testing::TestParamInfo<journal_row>& row) {
                             return std::string(row.param.name);
                         });

// Steps 57 on are taken in their TRACE alone; a watch that comes at step 95, in the last
// steps recorded, is drawn from there on all the same.
TEST(journal, draws_a_watch_that_comes_in_a_long_phase_from_its_first_step)
{
    trace_record record;
    start_trace(std::make_unique<kept_record>(record));
    {
        const watched_chain chain{"first", &first, "last", &last};
        TRACE_PHASE("a phase of 100 steps");
        nodptr q = nullptr;
        std::unique_ptr<watched_chain_pointers> shown;
        for (long n = 1; n <= 100; ++n) {
            append(static_cast<std::int16_t>(n));
            if (n == 95)
                shown = std::make_unique<watched_chain_pointers>(
                    std::initializer_list<std::pair<const char*, number* const*>>{{"q", &q}});
            q = last;
            TRACE("append(n)", n);
        }
    }
    end_trace_run();

    ASSERT_EQ(record.steps.size(), 50U);
    for (std::size_t k = 40; k < 50; ++k) {
        const structure_picture& picture = *record.steps[k].structures.at(0);
        const long n = record.steps[k].number_in_phase;
        const bool q_drawn = !picture.pointers.empty() && picture.pointers[0].name == "q";
        EXPECT_EQ(q_drawn, n >= 95) << "step " << n;
        if (q_drawn) {
            EXPECT_EQ(picture.pointers[0].target, static_cast<std::size_t>(n)) << "step " << n;
        }
    }
    free_the_chain();
}

// A chain's watch and p's go before their phase ends, its last 10 steps still held: those
// steps find p, and the address of first, through the watches that noted them.
TEST(journal, draws_the_last_steps_of_a_phase_through_the_watches_gone_since)
{
    trace_record record;
    start_trace(std::make_unique<kept_record>(record));
    {
        TRACE_PHASE("a phase of 60 steps");
        const watched_chain chain{"first", &first, "last", &last};
        nodptr p = nullptr;
        const watched_chain_pointers shown{{"p", &p}};
        for (long n = 1; n <= 60; ++n) {
            append(static_cast<std::int16_t>(n));
            p = last;
            TRACE("append(n)", n, &first);
        }
    }
    end_trace_run();

    ASSERT_EQ(record.steps.size(), 50U);
    for (std::size_t k = 40; k < 50; ++k) {
        const trace_step& step = record.steps[k];
        const long n = step.number_in_phase;
        ASSERT_EQ(step.values.size(), 2U);
        EXPECT_EQ(step.values[1].value, "&first") << "step " << n;
        const structure_picture& picture = *step.structures.at(0);
        ASSERT_FALSE(picture.pointers.empty());
        EXPECT_EQ(picture.pointers[0].name, "p");
        EXPECT_EQ(picture.pointers[0].target, static_cast<std::size_t>(n)) << "step " << n;
    }
    free_the_chain();
}

// A watch whose making fails, as it would with no memory left, in the steps held back
// of a long phase: it goes as it came, leaving no ghost, and the phase goes on.
class failing_watch : public watch_of<failing_watch> {
public:
    failing_watch() { throw std::bad_alloc(); }
};

TEST(journal, lets_a_watch_fail_to_be_made_while_steps_are_held)
{
    trace_record record;
    start_trace(std::make_unique<kept_record>(record));
    {
        const watched_chain chain{"first", &first, "last", &last};
        TRACE_PHASE("a phase of 60 steps");
        for (long n = 1; n <= 60; ++n) {
            append(static_cast<std::int16_t>(n));
            if (n == 45) {
                EXPECT_THROW(failing_watch{}, std::bad_alloc);
            }
            TRACE("append(n)", n);
        }
    }
    end_trace_run();

    ASSERT_EQ(record.steps.size(), 50U);
    EXPECT_EQ(record.steps.back().structures.at(0)->count, 60U);
    free_the_chain();
}

} // namespace
