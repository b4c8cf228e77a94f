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

    // The ways' boxes in SQLite's R*Tree, keyed by way id, one table per
    // class (table N holds the ways of type N), beside the tables above:
    // built after an import, never during it, so that a view of a large map
    // reads only the ways near it, and of each class only those its zoom
    // shows. They count only while their marker holds the import date they
    // were built for; any later import (by any version) changes that date,
    // and the map is read without them until they are built again.
    static constexpr std::array<std::string_view, 4> BoxIndexTables{{
        "ways_box_0",
        "ways_box_1",
        "ways_box_2",
        "ways_box_3",
    }};
    // The box tables, and the tables SQLite keeps for each, start with it.
    static constexpr std::string_view BoxIndexTablePrefix = "ways_box_";
    // How many of the box tables there are.
    static constexpr std::string_view CountBoxIndexTables =
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
        "AND name IN ('ways_box_0', 'ways_box_1', 'ways_box_2', 'ways_box_3')";
    // 1 when the marker holds the latest import's date (or both are absent), no row without the marker.
    static constexpr std::string_view BoxIndexMarkerMatches =
        "SELECT marker.value IS (SELECT value FROM metadata WHERE key = 'import_date') "
        "FROM metadata AS marker WHERE marker.key = 'ways_box_import_date'";

    // One transaction: the tables and their marker appear together or not at all.
    static constexpr std::array<std::string_view, 13> BuildBoxIndexStatements{{
        "DROP TABLE IF EXISTS ways_box_0",
        "DROP TABLE IF EXISTS ways_box_1",
        "DROP TABLE IF EXISTS ways_box_2",
        "DROP TABLE IF EXISTS ways_box_3",
        "CREATE VIRTUAL TABLE ways_box_0 USING rtree(id, min_lat, max_lat, min_lon, max_lon)",
        "CREATE VIRTUAL TABLE ways_box_1 USING rtree(id, min_lat, max_lat, min_lon, max_lon)",
        "CREATE VIRTUAL TABLE ways_box_2 USING rtree(id, min_lat, max_lat, min_lon, max_lon)",
        "CREATE VIRTUAL TABLE ways_box_3 USING rtree(id, min_lat, max_lat, min_lon, max_lon)",
        "INSERT INTO ways_box_0 SELECT id, min_lat, max_lat, min_lon, max_lon FROM ways WHERE type = 0",
        "INSERT INTO ways_box_1 SELECT id, min_lat, max_lat, min_lon, max_lon FROM ways WHERE type = 1",
        "INSERT INTO ways_box_2 SELECT id, min_lat, max_lat, min_lon, max_lon FROM ways WHERE type = 2",
        "INSERT INTO ways_box_3 SELECT id, min_lat, max_lat, min_lon, max_lon FROM ways WHERE type = 3",
        "INSERT OR REPLACE INTO metadata(key, value) "
        "VALUES('ways_box_import_date', (SELECT value FROM metadata WHERE key = 'import_date'))",
    }};
};

} // namespace Kelvane::Data
