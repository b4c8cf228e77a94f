#pragma once

#include <array>
#include <string_view>

namespace Kelvane::Data {

// The statements that shape a map database file. An import creates the
// tables and drops the indexes before loading, and creates the indexes after.
struct MapSchema {
    // The tables the statements below create, in their order.
    static constexpr std::array<std::string_view, 5> TableNames{{"ways", "metadata", "pois", "places", "regions"}};

    static constexpr std::array<std::string_view, 5> CreateTableStatements{{
        "CREATE TABLE IF NOT EXISTS ways (id INTEGER PRIMARY KEY, type INTEGER NOT NULL, subtype TEXT, "
        "geometry BLOB NOT NULL, geometry_simple BLOB, min_lat REAL NOT NULL, max_lat REAL NOT NULL, "
        "min_lon REAL NOT NULL, max_lon REAL NOT NULL)",
        "CREATE TABLE IF NOT EXISTS metadata (key TEXT PRIMARY KEY, value TEXT)",
        "CREATE TABLE IF NOT EXISTS pois (id INTEGER PRIMARY KEY, type TEXT NOT NULL, subtype TEXT, name TEXT, "
        "lat REAL NOT NULL, lon REAL NOT NULL)",
        "CREATE TABLE IF NOT EXISTS places (id INTEGER PRIMARY KEY, place_type TEXT NOT NULL, name TEXT NOT NULL, "
        "lat REAL NOT NULL, lon REAL NOT NULL)",
        "CREATE TABLE IF NOT EXISTS regions (id TEXT PRIMARY KEY, name TEXT NOT NULL, import_date TEXT NOT NULL)",
    }};

    static constexpr std::array<std::string_view, 4> CreateIndexStatements{{
        "CREATE INDEX IF NOT EXISTS idx_ways_bounds ON ways(min_lat, max_lat, min_lon, max_lon)",
        "CREATE INDEX IF NOT EXISTS idx_ways_type_bounds ON ways(type, min_lat, max_lat, min_lon, max_lon)",
        "CREATE INDEX IF NOT EXISTS idx_pois_coords ON pois(lat, lon)",
        "CREATE INDEX IF NOT EXISTS idx_places_coords ON places(lat, lon)",
    }};

    static constexpr std::array<std::string_view, 4> DropIndexStatements{{
        "DROP INDEX IF EXISTS idx_ways_bounds",
        "DROP INDEX IF EXISTS idx_ways_type_bounds",
        "DROP INDEX IF EXISTS idx_pois_coords",
        "DROP INDEX IF EXISTS idx_places_coords",
    }};
};

} // namespace Kelvane::Data
