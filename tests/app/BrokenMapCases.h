#pragma once

#include "AppTestSupport.h"
#include "app/InstalledMapRecords.h"
#include "app/StartupLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kelvane::Testing {

// A map whose file opens but fails SQLite's quick check: a page of its ways
// is overwritten.
inline void WriteCorruptMapFile(const std::filesystem::path& path)
{
    std::vector<TestWay> ways;
    for (int i = 0; i < 3000; ++i) ways.push_back({40 + i * 0.001, 10 + i * 0.001});
    WriteMapFile(path, {}, ways);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(4096 * 6);
    const std::string garbage(4096, '\x5A');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

// A map whose schema page is overwritten: SQLite calls it malformed
// (SQLITE_CORRUPT) at its first read.
inline void WriteMalformedMapFile(const std::filesystem::path& path)
{
    WriteMapFile(path, {}, {{47.0, 9.0}});
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // The page header of the schema's tree, after the file header.
    file.seekp(100);
    const std::string garbage(8, '\xFF');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

// A map written whole, then stripped of tables.
inline void WriteMapWithout(const std::filesystem::path& path, const std::vector<std::string_view>& tables)
{
    WriteMapFile(path, {{"europe/broken/a", "A"}}, {{47.0, 9.0}});
    Platform::SqliteConnection connection(path);
    for (const std::string_view table : tables) connection.Execute("DROP TABLE " + std::string(table));
}

// Another program's database: tiles and their metadata.
inline void WriteForeignDatabase(const std::filesystem::path& path)
{
    Platform::SqliteConnection connection(path);
    connection.Execute("CREATE TABLE metadata (name TEXT, value TEXT)");
    connection.Execute("CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, "
                       "tile_data BLOB)");
    connection.Execute("INSERT INTO tiles VALUES (1, 2, 3, x'0102')");
}

// A map file in a state that costs the map, and what becomes of it.
struct BrokenMapCase {
    const char* Name;
    std::function<void(const std::filesystem::path&)> Write;
    // Why it is removed; empty when it is moved aside.
    std::string Cause;
    // The file name it is moved to, when it is not a map of ours.
    std::string Aside;
    // Files beside it before, which stay as they are.
    std::vector<std::pair<std::string, std::string>> Beside;
};

inline void PrintTo(const BrokenMapCase& value, std::ostream* out)
{
    *out << value.Name;
}

inline std::vector<BrokenMapCase> BrokenMapCases()
{
    return {
        {"Empty", [](const std::filesystem::path& path) { WriteBytes(path, ""); }, "the file is empty", "", {}},
        {"NotADatabase", [](const std::filesystem::path& path) { WriteBytes(path, std::string(8192, 'x')); },
         "the file is not a database", "", {}},
        {"Malformed", WriteMalformedMapFile, "the database is damaged", "", {}},
        {"NoTables",
         [](const std::filesystem::path& path) {
             WriteMapWithout(path, {"ways", "metadata", "pois", "places", "regions"});
         },
         "the map's tables are missing", "", {}},
        {"WaysDropped", [](const std::filesystem::path& path) { WriteMapWithout(path, {"ways"}); },
         "the map's tables are missing", "", {}},
        {"Foreign", WriteForeignDatabase, "", "broken.osm.db.unknown", {}},
        {"ForeignBesideEarlierOnes", WriteForeignDatabase, "", "broken.osm.db.unknown-3",
         {{"broken.osm.db.unknown", "earlier"}, {"broken.osm.db.unknown-2-wal", "earlier log"}}},
    };
}

inline BrokenMapCase BrokenMapCaseNamed(std::string_view name)
{
    for (BrokenMapCase brokenCase : BrokenMapCases()) {
        if (brokenCase.Name == name) return brokenCase;
    }
    throw std::invalid_argument("no broken-map case " + std::string(name));
}

// The map "broken" written as the case says and a sound map "zurich", each
// with its records (a name, a region, the region's map); `active` is the
// active one.
inline void InstallBrokenMapBesideZurich(const BrokenMapCase& brokenCase, std::string_view active)
{
    brokenCase.Write(Platform::GetDatabasePath("broken"));
    for (const auto& [name, bytes] : brokenCase.Beside) WriteBytes(Platform::GetMapsFolder() / name, bytes);
    WriteMapFile(Platform::GetDatabasePath("zurich"), {{"europe/switzerland/zurich", "Zurich"}},
                 {{47.36, 8.53}, {47.38, 8.55}});
    const std::shared_ptr<Platform::SettingsStore> store = Platform::SettingsStore::Local();
    store->SetString("map_names", R"({"broken":"Broken","zurich":"Zurich"})");
    store->SetString("installed_regions", R"(["europe/broken/a","europe/switzerland/zurich"])");
    store->SetString("region_country_map", R"({"europe/broken/a":"broken"})");
    store->SetString("active_map_id", active);
}

// What the case leaves: the file gone or moved aside, the records without
// the map, one log line saying so; the text the user reads.
inline std::string ExpectBrokenMapSettled(const BrokenMapCase& brokenCase)
{
    const std::filesystem::path path = Platform::GetDatabasePath("broken");
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        EXPECT_FALSE(std::filesystem::exists(path.string() + suffix)) << suffix;
    }
    EXPECT_FALSE(InstalledMapRecords::LoadMapNames().Contains("broken"));
    EXPECT_FALSE(InstalledMapRecords::LoadInstalledRegions().Contains("europe/broken/a"));
    EXPECT_FALSE(InstalledMapRecords::LoadRegionCountryMap().Contains("europe/broken/a"));
    EXPECT_TRUE(InstalledMapRecords::LoadInstalledRegions().Contains("europe/switzerland/zurich"));
    for (const auto& [name, bytes] : brokenCase.Beside) {
        EXPECT_EQ(ReadBytes(Platform::GetMapsFolder() / name), bytes) << name;
    }

    std::string logged = "Map 'broken' (" + path.string() + ") ";
    std::string text;
    if (brokenCase.Aside.empty()) {
        logged += "removed: " + brokenCase.Cause + " (";
        text = "The map 'broken' was damaged and has been removed: " + brokenCase.Cause;
    } else {
        const std::filesystem::path aside = Platform::GetMapsFolder() / brokenCase.Aside;
        // Whole, its rows with it.
        Platform::SqliteConnection moved(aside, Platform::SqliteConnection::OpenMode::ExistingOnly);
        Platform::SqliteStatement tiles(moved, "SELECT COUNT(*) FROM tiles");
        EXPECT_TRUE(tiles.Step());
        EXPECT_EQ(tiles.GetInt64(0), 1);
        logged += "is not a Kelvane map: moved to " + aside.string() + " (";
        text = "The map 'broken' was not a Kelvane map and was moved to '" + aside.string() + "'";
    }
    std::istringstream lines(ReadBytes(StartupLog::Path()));
    int found = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(logged) != std::string::npos) ++found;
    }
    EXPECT_EQ(found, 1) << "no log line with: " << logged << "\n" << ReadBytes(StartupLog::Path());
    return text;
}

} // namespace Kelvane::Testing
