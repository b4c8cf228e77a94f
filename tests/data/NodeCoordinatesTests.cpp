#include "data/NodeCoordinates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using Kelvane::Data::NodeCoordinates;

TEST(NodeCoordinatesTests, FindsASlotForEachIdOfTheSetAndNoneForOthers)
{
    constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    std::vector<std::int64_t> clustered;
    for (std::int64_t id = 1000; id < 3000; id += 3) clustered.push_back(id);
    for (std::int64_t id = 8000000000; id < 8000000100; ++id) clustered.push_back(id);
    const std::vector<std::vector<std::int64_t>> cases{
        {}, {5}, {-3, -1, 0, 2}, {Min, 0, Max}, clustered,
    };
    for (const std::vector<std::int64_t>& ids : cases) {
        NodeCoordinates nodes(ids);
        ASSERT_EQ(nodes.Size(), ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i) {
            NodeCoordinates::Coordinate* node = nodes.Find(ids[i]);
            ASSERT_NE(node, nullptr) << ids[i];
            EXPECT_TRUE(std::isnan(node->Lat) && std::isnan(node->Lon));
            node->Lat = static_cast<float>(i);
        }
        for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(nodes.Find(ids[i])->Lat, static_cast<float>(i));
        const auto absent = [&ids](std::int64_t id) { return !std::binary_search(ids.begin(), ids.end(), id); };
        for (const std::int64_t id : ids) {
            if (id > Min && absent(id - 1)) {
                EXPECT_EQ(nodes.Find(id - 1), nullptr) << id - 1;
            }
            if (id < Max && absent(id + 1)) {
                EXPECT_EQ(nodes.Find(id + 1), nullptr) << id + 1;
            }
        }
        if (absent(0)) {
            EXPECT_EQ(nodes.Find(0), nullptr);
        }
    }
}

TEST(NodeCoordinatesTests, ACursorFindsTheSameSlotsInAnyOrder)
{
    // More ids than a cursor looks through before it asks the directory.
    std::vector<std::int64_t> ids;
    for (std::int64_t id = 10; id < 6000; id += 3) ids.push_back(id);
    NodeCoordinates nodes(ids);
    // Ascending, each id and its neighbours; then descending; then jumps to and fro, near and far.
    std::vector<std::int64_t> lookups;
    for (std::int64_t id = 0; id < 6020; ++id) lookups.push_back(id);
    for (std::int64_t id = 6020; id >= 0; --id) lookups.push_back(id);
    for (std::int64_t id = 0; id < 6020; id += 37) lookups.insert(lookups.end(), {id, 6009 - id, id + 1, id + 400});
    NodeCoordinates::Cursor cursor;
    for (const std::int64_t id : lookups) EXPECT_EQ(nodes.Find(id, cursor), nodes.Find(id)) << id;
}
