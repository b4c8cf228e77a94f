/*
 * Pins down which map elements an import drops at a given quality and how geometry is thinned and
 * stored. The checks call MapImporter directly, with no extract or database: ShouldSkip through a
 * table of cases, the road lists as sets, and SimplifyGeometry and EncodeGeometry through the
 * bytes they return. Both geometry functions share one layout, 16 bytes a point, so blob sizes
 * here read as point counts.
 */
#include "data/MapImporter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using Kelvane::Data::GeoPoint;
using Kelvane::Data::MapImporter;
using Kelvane::Data::MapQuality;
using Kelvane::Pbf::OsmElementType;
using ::testing::UnorderedElementsAreArray;

TEST(MapImporterQualityTests, ShouldSkip)
{
    // A NaN size makes both upper edges of the box NaN. Comparisons with NaN are false, and the
    // last case expects such a river to be kept.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        MapQuality quality;
        OsmElementType type;
        std::optional<std::string_view> subtype;
        double size; // a square box of this many degrees; 0 is no height
        bool skipped;
    };
    // Neighbouring rows bracket the limits: a Medium park goes at 0.005 degrees and stays at 0.01.
    // Roads stay or go by subtype whatever their size, and a road without a subtype is kept at
    // High but dropped at Low, where a road must be on the kept list.
    const Case cases[] = {
        {MapQuality::Original, OsmElementType::Road, "footway", 1, false},
        {MapQuality::Original, OsmElementType::Building, "", 0, false},
        {MapQuality::High, OsmElementType::Road, "footway", 1, true},
        {MapQuality::High, OsmElementType::Road, "service", 1, false},
        {MapQuality::High, OsmElementType::Road, std::nullopt, 1, false},
        {MapQuality::Medium, OsmElementType::Road, "service", 1, true},
        {MapQuality::Medium, OsmElementType::Road, "residential", 0, false},
        {MapQuality::Low, OsmElementType::Road, "residential", 1, true},
        {MapQuality::Low, OsmElementType::Road, "primary_link", 0, false},
        {MapQuality::Low, OsmElementType::Road, std::nullopt, 1, true},
        {MapQuality::Medium, OsmElementType::Park, "park", 0.005, true},
        {MapQuality::Medium, OsmElementType::Park, "park", 0.01, false},
        {MapQuality::Medium, OsmElementType::Building, "", 0.003, true},
        {MapQuality::Medium, OsmElementType::Building, "", 0.004, false},
        {MapQuality::High, OsmElementType::Building, "", 0.0001, false},
        {MapQuality::Low, OsmElementType::Building, "", 1, true},
        {MapQuality::Low, OsmElementType::Building, "", 0, true},
        {MapQuality::Low, OsmElementType::Water, "lake", 0.02, true},
        {MapQuality::Low, OsmElementType::Water, "lake", 0.04, false},
        {MapQuality::Low, OsmElementType::Water, "river", 0, false},
        {MapQuality::Medium, OsmElementType::Water, "river", nan, false},
    };
    for (const Case& c : cases) {
        MapImporter importer;
        importer.Quality = c.quality;
        EXPECT_EQ(importer.ShouldSkip(c.type, c.subtype, 47, 47 + c.size, 9, 9 + c.size), c.skipped)
            << MapQualityName(c.quality) << " " << static_cast<int>(c.type) << " " << c.subtype.value_or("<absent>")
            << " " << c.size;
    }
}

TEST(MapImporterQualityTests, TheRoadListsOfEachQuality)
{
    const auto members = [](const auto& set) {
        return std::vector<std::string_view>(set.Members().begin(), set.Members().end());
    };
    // The match ignores order but fails on a missing, extra or repeated name.
    EXPECT_THAT(members(MapImporter::HighQualityExcludedRoads),
                UnorderedElementsAreArray({"footway", "path", "cycleway"}));
    EXPECT_THAT(members(MapImporter::MediumQualityExcludedRoads),
                UnorderedElementsAreArray({"footway", "path", "cycleway", "service", "track", "steps", "pedestrian"}));
    EXPECT_THAT(members(MapImporter::LowQualityKeptRoads),
                UnorderedElementsAreArray({"motorway", "trunk", "primary", "secondary", "tertiary", "motorway_link",
                                           "trunk_link", "primary_link", "secondary_link", "tertiary_link"}));
}

TEST(MapImporterQualityTests, SimplifyGeometryKeepsPointsAtLeastTheToleranceApart)
{
    const auto meridian = [](int count, double step) {
        std::vector<GeoPoint> points;
        for (int i = 0; i < count; ++i) points.push_back({47 + i * step, 9});
        return points;
    };
    // Neighbours 0.0002 apart are too close for 0.0003, but every second point is 0.0004 from the
    // last one kept. Indexes 0, 2, 4, 6 and 8 stay, so 5 * 16 = 80 bytes.
    const auto nine = meridian(9, 0.0002);
    const auto blob = MapImporter::SimplifyGeometry(nine, 0.0003);
    ASSERT_TRUE(blob);
    ASSERT_EQ(blob->size(), 80u);
    for (int i = 0; i < 5; ++i) {
        double lat;
        // Latitude is the first 8 bytes of each 16-byte point; memcpy avoids reading a double
        // through a possibly misaligned pointer.
        std::memcpy(&lat, blob->data() + 16 * i, 8);
        EXPECT_DOUBLE_EQ(lat, nine[static_cast<std::size_t>(2 * i)].Lat);
    }

    EXPECT_FALSE(MapImporter::SimplifyGeometry(meridian(5, 0.0002), 0.0003)); // keeps 3 = n - 2
    // The first and last point stay, 2 = n - 2 again, which saves too little for a simplified
    // copy.
    EXPECT_FALSE(MapImporter::SimplifyGeometry(meridian(4, 0.0001), 0.0003));

    // Points that are not numbers are dropped; the last point always stays.
    std::vector<GeoPoint> withNan = meridian(8, 0.00001);
    withNan[3].Lat = std::numeric_limits<double>::quiet_NaN();
    const auto kept = MapImporter::SimplifyGeometry(withNan, 0.0003);
    ASSERT_TRUE(kept);
    // The whole line spans 0.00007 degrees, so only its two ends remain: 2 * 16 bytes.
    EXPECT_EQ(kept->size(), 32u);
}

TEST(MapImporterQualityTests, EncodeGeometryIsLittleEndianLatitudeFirst)
{
    const GeoPoint points[] = {{1.5, -2.25}};
    const auto blob = MapImporter::EncodeGeometry(points);
    // 1.5 is 0x3FF8000000000000 and -2.25 is 0xC002000000000000 as doubles, so lowest byte first
    // they end in F8 3F and 02 C0.
    const std::vector<std::uint8_t> expected{0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0, 0, 0, 0, 0, 0, 0x02, 0xC0};
    EXPECT_EQ(blob, expected);
}
