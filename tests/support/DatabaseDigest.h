/*
 * Reduces a SQLite file to text that tests can compare. It first writes out the schema and notes
 * the table names, then runs through each table and appends its row count and a hash of its cells.
 */
#pragma once

#include "platform/sqlite/SqliteConnection.h"
#include "platform/sqlite/SqliteStatement.h"

#include <cstdint>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace Kelvane::Testing {

// The schema of a database file and a hash of every row of every table, in
// rowid order: equal digests mean the same tables, indexes and rows.
inline std::string DatabaseDigest(const std::filesystem::path& database)
{
    Platform::SqliteConnection connection(database);
    std::string digest;
    std::vector<std::string> tables;
    {
        // Sorting makes the digest independent of the order in which objects were created.
        // COALESCE covers SQLite's automatic indexes, whose sql is NULL.
        Platform::SqliteStatement schema(connection,
                                         "SELECT type, name, COALESCE(sql, '') FROM sqlite_master ORDER BY type, name");
        while (schema.Step()) {
            digest += std::string(schema.GetText(0)) + ' ' + std::string(schema.GetText(1)) + ": " +
                      std::string(schema.GetText(2)) + '\n';
            if (schema.GetText(0) == "table") tables.emplace_back(schema.GetText(1));
        }
    }
    for (const std::string& table : tables) {
        Platform::SqliteStatement rows(connection, "SELECT * FROM \"" + table + "\" ORDER BY rowid");
        sqlite3_stmt* statement = rows.Handle();
        std::uint64_t hash = 1469598103934665603ull;
        // Each byte is XORed in before the multiplication, so order counts; unsigned overflow
        // simply wraps.
        const auto mix = [&hash](const void* data, int size) {
            for (int i = 0; i < size; ++i) hash = (hash ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ull;
        };
        std::int64_t count = 0;
        while (rows.Step()) {
            ++count;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                // The type is read before the blob call, which may convert the value and leave its
                // type undefined. Mixing it in separates the integer 1 from the text '1', whose
                // bytes are the same after conversion.
                const int type = sqlite3_column_type(statement, column);
                mix(&type, sizeof type);
                const void* bytes = sqlite3_column_blob(statement, column);
                const int size = sqlite3_column_bytes(statement, column);
                // The pointer is null for NULL and for an empty blob, which then contribute their
                // type alone.
                if (bytes) mix(bytes, size);
            }
        }
        digest += table + ": " + std::to_string(count) + " rows, " + std::to_string(hash) + '\n';
    }
    return digest;
}

} // namespace Kelvane::Testing
