#pragma once

#include "app/StartupLog.h"
#include "data/GeoPoint.h"
#include "data/GeometryBlob.h"
#include "data/MapDatabase.h"
#include "data/MapSchema.h"
#include "platform/sqlite/SqliteConnection.h"
#include "platform/storage/MapsFolder.h"
#include "platform/storage/SettingsStore.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kelvane::Testing {

// A fresh local folder ($KELVANE_HOME) for one test; the old value comes back afterwards.
class ScopedHome {
public:
    const std::filesystem::path& Path() const noexcept { return _folder.Path(); }
    std::filesystem::path Maps() const { return Platform::GetMapsFolder(); }
    std::shared_ptr<Platform::SettingsStore> Store() const { return Platform::SettingsStore::Local(); }

private:
    TempFolder _folder;
    ScopedEnvironmentVariable _variable{"KELVANE_HOME", _folder.Path().c_str()};
};

// One way of a test map: a closed square road of about 100 m around a point.
struct TestWay {
    double Lat;
    double Lon;
};

// Writes a closed map database file with the schema, the regions and, for
// each given point, one small residential road around it.
inline void WriteMapFile(const std::filesystem::path& path,
                         const std::vector<std::pair<std::string, std::string>>& regions,
                         const std::vector<TestWay>& ways = {})
{
    Data::MapDatabase database(path);
    database.Open();
    for (const std::string_view sql : Data::MapSchema::CreateTableStatements) database.Execute(sql);
    database.CreateIndexes();
    for (const auto& [id, name] : regions) database.InsertRegion(id, name);
    if (!ways.empty()) {
        database.PrepareInsertCommands();
        Data::SqliteTransaction transaction(database.Connection());
        std::int64_t id = 1;
        for (const TestWay& way : ways) {
            const double d = 0.0005;
            const std::vector<Data::GeoPoint> points{{way.Lat - d, way.Lon - d},
                                                     {way.Lat - d, way.Lon + d},
                                                     {way.Lat + d, way.Lon + d},
                                                     {way.Lat + d, way.Lon - d},
                                                     {way.Lat - d, way.Lon - d}};
            database.InsertWay(transaction, id++, Pbf::OsmElementType::Road, "residential",
                               Data::GeometryBlob::Encode(points), std::nullopt, way.Lat - d, way.Lat + d, way.Lon - d,
                               way.Lon + d);
        }
        transaction.Commit();
        database.DisposeInsertCommands();
    }
    database.Checkpoint();
    database.Dispose();
}

// Holds a map file locked as another process would, until it goes.
class MapFileLock {
public:
    explicit MapFileLock(const std::filesystem::path& path) : _connection(path)
    {
        _connection.Execute("PRAGMA locking_mode=EXCLUSIVE");
        _connection.Execute("BEGIN EXCLUSIVE");
    }

private:
    Platform::SqliteConnection _connection;
};

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The lines of startup.log without their time stamps.
inline std::vector<std::string> LogMessages()
{
    std::vector<std::string> messages;
    std::istringstream lines(ReadBytes(StartupLog::Path()));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t blank = line.find(' ', line.size() > 19 && line[4] == '-' ? 11 : 0);
        messages.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
    }
    return messages;
}

inline bool LogHas(std::string_view message)
{
    for (const std::string& line : LogMessages()) {
        if (line == message) return true;
    }
    return false;
}

// The start-up's steps in the log, each failure to open as "DB error".
inline std::vector<std::string> PageLines()
{
    std::vector<std::string> lines;
    for (const std::string& line : LogMessages()) {
        if (line.ends_with("...") || line.starts_with("DB error") || line == "Startup complete.") {
            lines.push_back(line.starts_with("DB error") ? "DB error" : line);
        }
    }
    return lines;
}

} // namespace Kelvane::Testing
