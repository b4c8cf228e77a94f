/*
 * Gives rendering tests a real map database to draw from, without running an import. The
 * constructor creates the schema and prepares the inserts, after which each Add call stores one
 * row in its own committed transaction. Ways, points of interest and places draw their ids from
 * one shared counter, so no two rows of a map have the same id. VaduzView supplies a matching
 * viewport for such a map.
 */
#pragma once

#include "data/GeoPoint.h"
#include "data/GeometryBlob.h"
#include "data/MapDatabase.h"
#include "data/MapSchema.h"
#include "support/TempFolder.h"
#include "pbf/OsmElementType.h"
#include "rendering/MapViewport.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Kelvane::Testing {

// A small open map database in a temporary folder, with its indexes, filled
// row by row through the import's insert statements.
class TestMap {
public:
    TestMap() : _database(_folder / "map.osm.db")
    {
        _database.Open();
        // The tables must exist before the indexes are built on them and before the insert
        // statements are prepared, since SQLite resolves table names when it prepares.
        for (const std::string_view sql : Data::MapSchema::CreateTableStatements) _database.Execute(sql);
        _database.CreateIndexes();
        _database.PrepareInsertCommands();
    }

    Data::MapDatabase& Database() noexcept { return _database; }

    void AddWay(Pbf::OsmElementType type, std::optional<std::string_view> subtype,
                const std::vector<Data::GeoPoint>& points)
    {
        // The list must not be empty, as the first point seeds all four bounds. Points (47, 9) and
        // (48, 8) give latitudes 47 to 48 and longitudes 8 to 9.
        double minLat = points.front().Lat, maxLat = minLat, minLon = points.front().Lon, maxLon = minLon;
        for (const Data::GeoPoint& p : points) {
            minLat = std::min(minLat, p.Lat);
            maxLat = std::max(maxLat, p.Lat);
            minLon = std::min(minLon, p.Lon);
            maxLon = std::max(maxLon, p.Lon);
        }
        Data::SqliteTransaction transaction(_database.Connection());
        _database.InsertWay(transaction, _nextId++, type, subtype, Data::GeometryBlob::Encode(points), std::nullopt,
                            minLat, maxLat, minLon, maxLon);
        transaction.Commit();
    }

    void AddPoi(std::string_view key, std::optional<std::string_view> value, std::optional<std::string_view> name,
                double lat, double lon)
    {
        Data::SqliteTransaction transaction(_database.Connection());
        _database.InsertPoi(transaction, _nextId++, key, value, name, lat, lon);
        transaction.Commit();
    }

    void AddPlace(std::string_view placeType, std::string_view name, double lat, double lon)
    {
        Data::SqliteTransaction transaction(_database.Connection());
        _database.InsertPlace(transaction, _nextId++, placeType, name, lat, lon);
        transaction.Commit();
    }

private:
    // Declared before the database because members are built in this order and destroyed in
    // reverse: the folder exists before the file is opened and outlasts the connection.
    TempFolder _folder;
    Data::MapDatabase _database;
    std::int64_t _nextId = 1;
};

// Vaduz at the given zoom on a square canvas.
inline Rendering::MapViewport VaduzView(double zoom, double size)
{
    Rendering::MapViewport view;
    view.CenterLat = 47.141;
    view.CenterLon = 9.521;
    view.Zoom = zoom;
    view.Width = size;
    view.Height = size;
    return view;
}

} // namespace Kelvane::Testing
