#include "data/MapQuerySql.h"

#include <gtest/gtest.h>

using Kelvane::Data::MapQuerySql;
using Kelvane::Pbf::OsmElementType;

namespace {

constexpr const char* None = nullptr;

std::string Text(std::optional<std::string_view> text)
{
    return text ? std::string(*text) : std::string("(none)");
}

std::string Text(const char* text)
{
    return text ? std::string(text) : std::string("(none)");
}

} // namespace

// Each row sits on a threshold or just below it, where an off-by-one shows.
TEST(MapQuerySqlTests, ThresholdsByZoom)
{
    const struct {
        double Zoom;
        const char* Column;
        const char* Roads;
        const char* Area;
        const char* BuildingArea;
        const char* Places;
    } cases[] = {
        {3.99, "COALESCE(geometry_simple, geometry)", "subtype IN ('motorway')", "0.5", None, "('city')"},
        {4, "COALESCE(geometry_simple, geometry)", "subtype IN ('motorway','trunk')", "0.05", None, "('city')"},
        {5.9, "COALESCE(geometry_simple, geometry)", "subtype IN ('motorway','trunk')", "0.05", None, "('city')"},
        {6, "COALESCE(geometry_simple, geometry)", "subtype IN ('motorway','trunk','motorway_link','trunk_link')",
         "0.005", None, "('city')"},
        {8, "COALESCE(geometry_simple, geometry)",
         "subtype IN ('motorway','trunk','primary','motorway_link','trunk_link','primary_link')", "0.0002", None,
         "('city')"},
        {8.99, "COALESCE(geometry_simple, geometry)",
         "subtype IN ('motorway','trunk','primary','motorway_link','trunk_link','primary_link')", "0.0002", None,
         "('city')"},
        {9, "COALESCE(geometry_simple, geometry)",
         "subtype IN ('motorway','trunk','primary','motorway_link','trunk_link','primary_link')", "0.0002", None,
         "('city','town')"},
        {10, "COALESCE(geometry_simple, geometry)",
         "subtype IN ('motorway','trunk','primary','secondary','motorway_link','trunk_link','primary_link',"
         "'secondary_link')",
         "5E-05", "5E-05", "('city','town')"},
        {12, "COALESCE(geometry_simple, geometry)", "subtype NOT IN ('footway','path','cycleway','service')", "1E-05",
         "1E-05", "('city','town','village','suburb')"},
        {12.99, "COALESCE(geometry_simple, geometry)", "subtype NOT IN ('footway','path','cycleway','service')",
         "1E-05", "1E-05", "('city','town','village','suburb')"},
        {13, "COALESCE(geometry_simple, geometry)", "subtype NOT IN ('footway','path','cycleway')", "1E-06", "1E-06",
         "('city','town','village','suburb')"},
        {13.99, "COALESCE(geometry_simple, geometry)", "subtype NOT IN ('footway','path','cycleway')", "1E-06",
         "1E-06", "('city','town','village','suburb')"},
        {14, "geometry", "subtype NOT IN ('service')", None, "1E-07", "('city','town','village','suburb','hamlet')"},
        {15.99, "geometry", "subtype NOT IN ('service')", None, "1E-07", "('city','town','village','suburb','hamlet')"},
        {16, "geometry", None, None, None, "('city','town','village','suburb','hamlet')"},
        {19, "geometry", None, None, None, "('city','town','village','suburb','hamlet')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Zoom);
        EXPECT_EQ(MapQuerySql::GeometryColumn(c.Zoom), c.Column);
        EXPECT_EQ(Text(MapQuerySql::RoadFilter(c.Zoom)), Text(c.Roads));
        EXPECT_EQ(Text(MapQuerySql::MinimumArea(c.Zoom)), Text(c.Area));
        EXPECT_EQ(MapQuerySql::ShowsBuildings(c.Zoom), c.Zoom >= 10);
        if (c.Zoom >= 10) {
            EXPECT_EQ(Text(MapQuerySql::MinimumBuildingArea(c.Zoom)), Text(c.BuildingArea));
        }
        EXPECT_EQ(MapQuerySql::PlaceTypeList(c.Zoom), c.Places);
    }
}

TEST(MapQuerySqlTests, StatementTexts)
{
    EXPECT_EQ(*MapQuerySql::Ways(OsmElementType::Road, 5),
              "SELECT type, subtype, COALESCE(geometry_simple, geometry) FROM ways\n"
              "    WHERE type = 0 AND min_lat <= @maxLat AND max_lat >= @minLat\n"
              "    AND min_lon <= @maxLon AND max_lon >= @minLon AND subtype IN ('motorway','trunk')");
    EXPECT_EQ(*MapQuerySql::Ways(OsmElementType::Road, 16),
              "SELECT type, subtype, geometry FROM ways\n"
              "    WHERE type = 0 AND min_lat <= @maxLat AND max_lat >= @minLat\n"
              "    AND min_lon <= @maxLon AND max_lon >= @minLon");
    EXPECT_EQ(*MapQuerySql::Ways(OsmElementType::Water, 10),
              "SELECT type, subtype, COALESCE(geometry_simple, geometry) FROM ways\n"
              "    WHERE type = 1 AND min_lat <= @maxLat AND max_lat >= @minLat\n"
              "    AND min_lon <= @maxLon AND max_lon >= @minLon\n"
              "    AND (max_lat - min_lat) * (max_lon - min_lon) >= 5E-05");
    EXPECT_EQ(*MapQuerySql::Ways(OsmElementType::Park, 14),
              "SELECT type, subtype, geometry FROM ways\n"
              "    WHERE type = 2 AND min_lat <= @maxLat AND max_lat >= @minLat\n"
              "    AND min_lon <= @maxLon AND max_lon >= @minLon");
    EXPECT_EQ(MapQuerySql::Ways(OsmElementType::Building, 9.99), std::nullopt);
    EXPECT_EQ(*MapQuerySql::Ways(OsmElementType::Building, 13),
              "SELECT type, subtype, COALESCE(geometry_simple, geometry) FROM ways\n"
              "    WHERE type = 3 AND min_lat <= @maxLat AND max_lat >= @minLat\n"
              "    AND min_lon <= @maxLon AND max_lon >= @minLon\n"
              "    AND (max_lat - min_lat) * (max_lon - min_lon) >= 1E-06");
    EXPECT_EQ(*MapQuerySql::Ways(OsmElementType::Building, 16),
              "SELECT type, subtype, geometry FROM ways\n"
              "    WHERE type = 3 AND min_lat <= @maxLat AND max_lat >= @minLat\n"
              "    AND min_lon <= @maxLon AND max_lon >= @minLon");
    EXPECT_EQ(MapQuerySql::Places(12),
              "SELECT place_type, name, lat, lon FROM places WHERE lat >= @minLat AND lat <= @maxLat"
              "   AND lon >= @minLon AND lon <= @maxLon   AND place_type IN ('city','town','village','suburb')");
    EXPECT_EQ(MapQuerySql::Pois, "SELECT type, subtype, name, lat, lon FROM pois\n"
                                 "    WHERE lat >= @minLat AND lat <= @maxLat\n"
                                 "    AND lon >= @minLon AND lon <= @maxLon");
}
