#include "data/MapQuerySql.h"

#include <array>
#include <limits>
#include <utility>

namespace Kelvane::Data {

namespace {

using Pbf::OsmElementType;

constexpr double Always = std::numeric_limits<double>::infinity();

// Each table row applies while the zoom is below its limit; the first such row wins.
template <std::size_t N>
using ZoomTable = std::array<std::pair<double, std::string_view>, N>;

constexpr ZoomTable<8> RoadFilters{{
    {4, "subtype IN ('motorway')"},
    {6, "subtype IN ('motorway','trunk')"},
    {8, "subtype IN ('motorway','trunk','motorway_link','trunk_link')"},
    {10, "subtype IN ('motorway','trunk','primary','motorway_link','trunk_link','primary_link')"},
    {12, "subtype IN ('motorway','trunk','primary','secondary','motorway_link','trunk_link','primary_link',"
         "'secondary_link')"},
    {13, "subtype NOT IN ('footway','path','cycleway','service')"},
    {14, "subtype NOT IN ('footway','path','cycleway')"},
    {16, "subtype NOT IN ('service')"},
}};

// Areas written as the general number format writes them.
constexpr ZoomTable<7> MinimumAreas{{
    {4, "0.5"},
    {6, "0.05"},
    {8, "0.005"},
    {10, "0.0002"},
    {12, "5E-05"},
    {13, "1E-05"},
    {14, "1E-06"},
}};

constexpr double FirstBuildingZoom = 10;

constexpr ZoomTable<4> MinimumBuildingAreas{{
    {12, "5E-05"},
    {13, "1E-05"},
    {14, "1E-06"},
    {16, "1E-07"},
}};

constexpr ZoomTable<4> PlaceTypeLists{{
    {9, "('city')"},
    {12, "('city','town')"},
    {14, "('city','town','village','suburb')"},
    {Always, "('city','town','village','suburb','hamlet')"},
}};

constexpr double FullGeometryZoom = 14;
constexpr double AllBuildingsZoom = 16;

template <std::size_t N>
std::optional<std::string_view> Lookup(const ZoomTable<N>& table, double zoom) noexcept
{
    for (const auto& [limit, text] : table) {
        if (zoom < limit) return text;
    }
    return std::nullopt;
}

std::string SelectWays(std::string_view column, int type)
{
    std::string sql = "SELECT type, subtype, ";
    sql += column;
    sql += " FROM ways\n    WHERE type = ";
    sql += std::to_string(type);
    sql += " AND min_lat <= @maxLat AND max_lat >= @minLat\n    AND min_lon <= @maxLon AND max_lon >= @minLon";
    return sql;
}

constexpr std::string_view MinimumAreaCondition = "(max_lat - min_lat) * (max_lon - min_lon) >= ";

void AppendMinimumArea(std::string& sql, std::string_view area)
{
    sql += "\n    AND ";
    sql += MinimumAreaCondition;
    sql += area;
}

// The condition of one class beside its type and the box, as in its own query; absent when it has none.
std::optional<std::string> ClassCondition(OsmElementType type, double zoom)
{
    std::optional<std::string_view> area;
    switch (type) {
    case OsmElementType::Road:
        if (const auto filter = MapQuerySql::RoadFilter(zoom)) return std::string(*filter);
        return std::nullopt;
    case OsmElementType::Water:
    case OsmElementType::Park:
        area = MapQuerySql::MinimumArea(zoom);
        break;
    case OsmElementType::Building:
        area = MapQuerySql::MinimumBuildingArea(zoom);
        break;
    }
    if (!area) return std::nullopt;
    return std::string(MinimumAreaCondition) + std::string(*area);
}

} // namespace

std::string_view MapQuerySql::GeometryColumn(double zoom) noexcept
{
    return zoom < FullGeometryZoom ? "COALESCE(geometry_simple, geometry)" : "geometry";
}

std::optional<std::string_view> MapQuerySql::RoadFilter(double zoom) noexcept
{
    return Lookup(RoadFilters, zoom);
}

std::optional<std::string_view> MapQuerySql::MinimumArea(double zoom) noexcept
{
    return Lookup(MinimumAreas, zoom);
}

bool MapQuerySql::ShowsBuildings(double zoom) noexcept
{
    return !(zoom < FirstBuildingZoom);
}

std::optional<std::string_view> MapQuerySql::MinimumBuildingArea(double zoom) noexcept
{
    return Lookup(MinimumBuildingAreas, zoom);
}

std::string_view MapQuerySql::PlaceTypeList(double zoom) noexcept
{
    return *Lookup(PlaceTypeLists, zoom);
}

std::optional<std::string> MapQuerySql::Ways(OsmElementType type, double zoom)
{
    const int number = static_cast<int>(type);
    switch (type) {
    case OsmElementType::Road: {
        std::string sql = SelectWays(GeometryColumn(zoom), number);
        if (const auto filter = RoadFilter(zoom)) {
            sql += " AND ";
            sql += *filter;
        }
        return sql;
    }
    case OsmElementType::Water:
    case OsmElementType::Park: {
        std::string sql = SelectWays(GeometryColumn(zoom), number);
        if (const auto area = MinimumArea(zoom)) AppendMinimumArea(sql, *area);
        return sql;
    }
    case OsmElementType::Building: {
        if (!ShowsBuildings(zoom)) return std::nullopt;
        if (!(zoom < AllBuildingsZoom)) return SelectWays("geometry", number);
        std::string sql = SelectWays(GeometryColumn(zoom), number);
        AppendMinimumArea(sql, *MinimumBuildingArea(zoom));
        return sql;
    }
    }
    return std::nullopt;
}

std::optional<std::string> MapQuerySql::WaysByBoxIndex(OsmElementType type, double zoom)
{
    if (type == OsmElementType::Building && !ShowsBuildings(zoom)) return std::nullopt;
    const std::string number = std::to_string(static_cast<int>(type));
    const std::optional<std::string> condition = ClassCondition(type, zoom);
    constexpr std::string_view Box = "min_lat <= @maxLat AND max_lat >= @minLat\n"
                                     "    AND min_lon <= @maxLon AND max_lon >= @minLon";
    // CROSS JOIN: SQLite drives from the box table and looks each way up by
    // id; left to itself it may take the bounds index and search the box
    // table for every way in the band of latitude. Only box_id leaves the
    // subquery, so the conditions after it name the ways' columns. Every
    // class takes the zoom's geometry column (buildings the full geometry
    // from zoom 16, where every class does).
    std::string sql = "SELECT id, type, subtype, ";
    sql += GeometryColumn(zoom);
    sql += ", min_lat, max_lat, min_lon, max_lon\n    FROM (SELECT id AS box_id FROM ways_box_";
    sql += number;
    sql += " WHERE ";
    sql += Box;
    // The box table has the bound columns under the same names, so an area
    // condition reads the same there; its boxes are the stored ones rounded
    // outwards, never smaller, so it passes over no way that the condition
    // on the row keeps, and the rows of the small areas are never read.
    if (condition && type != OsmElementType::Road) {
        sql += "\n    AND ";
        sql += *condition;
    }
    sql += ") CROSS JOIN ways ON id = box_id\n    WHERE type = ";
    sql += number;
    sql += " AND ";
    sql += Box;
    if (condition) {
        sql += "\n    AND ";
        sql += *condition;
    }
    return sql;
}

std::string MapQuerySql::Places(double zoom)
{
    std::string sql = "SELECT place_type, name, lat, lon FROM places WHERE lat >= @minLat AND lat <= @maxLat"
                      "   AND lon >= @minLon AND lon <= @maxLon   AND place_type IN ";
    sql += PlaceTypeList(zoom);
    return sql;
}

} // namespace Kelvane::Data
