#include "data/NodeIdSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using Kelvane::Data::NodeIdSet;

TEST(NodeIdSetTests, GivesBackEveryIdOnceInOrderAcrossItsMerges)
{
    // Clustered ids with repeats, as ways give them, of both signs and the extremes.
    std::mt19937_64 random(18);
    std::vector<std::int64_t> ids{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
    const std::int64_t bases[] = {-5000000000, 7, 300000, 9000000000};
    while (ids.size() < 20000) {
        const std::int64_t base = bases[random() % 4] + static_cast<std::int64_t>(random() % 100000);
        for (int i = 0; i < 20; ++i) ids.push_back(base + static_cast<std::int64_t>(random() % 50));
    }
    std::vector<std::int64_t> expected = ids;
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());

    for (const std::size_t buffer : {std::size_t{61}, std::size_t{1000}, NodeIdSet::DefaultBufferSize}) {
        NodeIdSet set(buffer);
        // Spans of every length up to 89, the empty one included.
        for (std::size_t at = 0, length = 0; at < ids.size(); at += length, length = (length + 1) % 90)
            set.Add(std::span(ids).subspan(at, std::min(length, ids.size() - at)));
        EXPECT_EQ(set.Take(), expected) << "buffer " << buffer;
        EXPECT_TRUE(set.Take().empty());
        // Cleared while a run may still be sorting.
        set.Add(ids);
        set.Clear();
        EXPECT_TRUE(set.Take().empty());
    }
}

TEST(NodeIdSetTests, LongRunsAreMergedInSlicesOfTheIdRange)
{
    // Enough ids for the merge to cut the range, with repeats inside and across runs.
    std::mt19937_64 random(7);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 600000; ++i) ids.push_back(static_cast<std::int64_t>(random() % 2000000) - 1000000);
    std::vector<std::int64_t> expected = ids;
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    NodeIdSet set(250000);
    set.Add(ids);
    EXPECT_EQ(set.Take(), expected);
}
