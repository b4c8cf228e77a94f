#pragma once

#include "pbf/OsmElementType.h"

#include <optional>
#include <string>
#include <string_view>

namespace Kelvane::Data {

// The SQL of the map view's queries and the zoom thresholds that shape them:
// which road classes, how small an area and which place types are worth
// fetching at a zoom, and whether simplified geometry is good enough.
// Every statement binds the box as @minLat, @maxLat, @minLon, @maxLon.
class MapQuerySql {
public:
    // "COALESCE(geometry_simple, geometry)" below zoom 14, else "geometry".
    static std::string_view GeometryColumn(double zoom) noexcept;

    // The condition on road subtypes; absent from zoom 16 (every road).
    static std::optional<std::string_view> RoadFilter(double zoom) noexcept;

    // Smallest bounding-box area of water and park ways in square degrees, as
    // SQL text; absent from zoom 14.
    static std::optional<std::string_view> MinimumArea(double zoom) noexcept;

    // Buildings are fetched from zoom 10.
    static bool ShowsBuildings(double zoom) noexcept;

    // Smallest bounding-box area of buildings; absent from zoom 16.
    static std::optional<std::string_view> MinimumBuildingArea(double zoom) noexcept;

    // The parenthesised list of place types, e.g. "('city','town')".
    static std::string_view PlaceTypeList(double zoom) noexcept;

    // The ways query of one class at a zoom; absent for buildings below zoom 10.
    static std::optional<std::string> Ways(Pbf::OsmElementType type, double zoom);

    // The same ways as Ways(type, zoom), for a map with the box tables: the
    // ways whose boxes the class's R*Tree finds in the query box are read by
    // id and held to the same conditions. Rows come as "id, type, subtype,
    // geometry, min_lat, max_lat, min_lon, max_lon", in the box table's order.
    static std::optional<std::string> WaysByBoxIndex(Pbf::OsmElementType type, double zoom);

    static std::string Places(double zoom);

    static constexpr std::string_view Pois = "SELECT type, subtype, name, lat, lon FROM pois\n"
                                             "    WHERE lat >= @minLat AND lat <= @maxLat\n"
                                             "    AND lon >= @minLon AND lon <= @maxLon";
};

} // namespace Kelvane::Data
