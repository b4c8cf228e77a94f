#include "data/BrokenMapFile.h"

#include "data/BrokenMapError.h"
#include "data/MapSchema.h"
#include "platform/sqlite/SqliteConnection.h"
#include "platform/sqlite/SqliteException.h"
#include "platform/sqlite/SqliteStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <string>
#include <system_error>

namespace Kelvane::Data {

namespace {

using Platform::SqliteConnection;
using Platform::SqliteException;
using Platform::SqliteStatement;
using Verdict = BrokenMapFile::Verdict;
using Fate = BrokenMapFile::Fate;

// The files SQLite keeps beside a database, which belong to it.
constexpr std::array<std::string_view, 3> SideSuffixes{{"-wal", "-shm", "-journal"}};

std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix)
{
    std::filesystem::path result = path;
    result += suffix;
    return result;
}

// SQLite's word that the file is no sound database; anything else keeps it.
Verdict FromSqlite(const SqliteException& error)
{
    switch (error.ResultCode()) {
    case SQLITE_NOTADB:
        return {Fate::Delete, std::string(BrokenMapFile::NotADatabaseCause)};
    case SQLITE_CORRUPT:
        return {Fate::Delete, std::string(BrokenMapFile::DamagedCause)};
    default:
        return {};
    }
}

// A file that opened but lacks a table the map needs.
Verdict JudgeTables(const std::filesystem::path& path)
{
    // Never makes a file where the old one went meanwhile; a lock fails at
    // once (SQLITE_BUSY), which keeps the file.
    SqliteConnection connection(path, SqliteConnection::OpenMode::ExistingOnly);
    SqliteStatement tables(connection, "SELECT name FROM sqlite_master\n"
                                       "    WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    std::size_t ours = 0;
    while (tables.Step()) {
        const std::string_view name = tables.GetText(0);
        if (name.starts_with(MapSchema::BoxIndexTablePrefix)) continue;
        if (std::find(MapSchema::TableNames.begin(), MapSchema::TableNames.end(), name) ==
            MapSchema::TableNames.end()) {
            return {Fate::MoveAside, std::string(BrokenMapFile::ForeignCause)};
        }
        ++ours;
    }
    // All there now: the failure is not the file's.
    if (ours == MapSchema::TableNames.size()) return {};
    return {Fate::Delete, std::string(BrokenMapFile::TablesMissingCause)};
}

} // namespace

bool BrokenMapFile::IsEmpty(const std::filesystem::path& path) noexcept
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return !error && size == 0;
}

void BrokenMapFile::CheckBeforeOpening(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error) {
        throw BrokenMapError("The map file " + path.string() + " is missing.", std::string(MissingCause));
    }
    if (IsEmpty(path)) throw BrokenMapError("The map file " + path.string() + " is empty.", std::string(EmptyCause));
}

BrokenMapFile::Verdict BrokenMapFile::Judge(const std::filesystem::path& path, std::exception_ptr failure) noexcept
{
    try {
        std::rethrow_exception(failure);
    } catch (const BrokenMapError& e) {
        try {
            return {Fate::Delete, e.Cause()};
        } catch (...) {
            return {};
        }
    } catch (const SqliteException& e) {
        try {
            if (e.ResultCode() != SQLITE_ERROR) return FromSqlite(e);
            if (!std::string_view(e.what()).starts_with("no such table")) return {};
            try {
                return JudgeTables(path);
            } catch (const SqliteException& inner) {
                return FromSqlite(inner);
            }
        } catch (...) {
            return {};
        }
    } catch (...) {
        return {};
    }
}

std::filesystem::path BrokenMapFile::MoveAside(const std::filesystem::path& path)
{
    const auto taken = [](const std::filesystem::path& candidate) {
        if (std::filesystem::exists(candidate)) return true;
        return std::any_of(SideSuffixes.begin(), SideSuffixes.end(), [&](std::string_view suffix) {
            return std::filesystem::exists(WithSuffix(candidate, suffix));
        });
    };
    std::filesystem::path aside = WithSuffix(path, ".unknown");
    for (int n = 2; taken(aside); ++n) aside = WithSuffix(path, ".unknown-" + std::to_string(n));
    // The side files first: one left behind would be read as part of a new map of that name.
    for (const std::string_view suffix : SideSuffixes) {
        const std::filesystem::path side = WithSuffix(path, suffix);
        if (std::filesystem::exists(side)) std::filesystem::rename(side, WithSuffix(aside, suffix));
    }
    std::filesystem::rename(path, aside);
    return aside;
}

} // namespace Kelvane::Data
