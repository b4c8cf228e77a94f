#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace Kelvane::Data {

// What a map database file that failed to open or to be read turns out to
// be. Only the file itself or SQLite's word on it costs it: a file that is
// locked, fails to read or fails in any other way is kept.
class BrokenMapFile {
public:
    enum class Fate {
        // Not known to be broken: kept with its records and tried again later.
        Keep,
        // A map of ours beyond use (or nothing at all): deleted with its side files.
        Delete,
        // A database of something else, kept beside the maps under another name.
        MoveAside,
    };

    struct Verdict {
        Fate What = Fate::Keep;
        // Why, in plain words ("the file is empty"); empty for Keep.
        std::string Cause;
    };

    static constexpr std::string_view EmptyCause = "the file is empty";
    static constexpr std::string_view MissingCause = "the file is missing";
    static constexpr std::string_view NotADatabaseCause = "the file is not a database";
    static constexpr std::string_view DamagedCause = "the database is damaged";
    static constexpr std::string_view TablesMissingCause = "the map's tables are missing";
    static constexpr std::string_view ForeignCause = "not a Kelvane map";

    BrokenMapFile() = delete;

    // A file of no bytes: opening it would only make it an empty database.
    static bool IsEmpty(const std::filesystem::path& path) noexcept;

    // Throws BrokenMapError for a file that is not there or is empty:
    // opening would make an empty database of it and hide what was wrong.
    static void CheckBeforeOpening(const std::filesystem::path& path);

    // The verdict on `failure`, met while opening or reading the map file at
    // `path`, which is closed by now. A BrokenMapError gives its cause; a
    // missing table has the file's tables looked at, without waiting for a
    // lock: none, or only some of the map's, is a map that lost them; any
    // other table makes it another program's.
    static Verdict Judge(const std::filesystem::path& path, std::exception_ptr failure) noexcept;

    // Renames the file, side files first, to the first of "<name>.unknown",
    // "<name>.unknown-2", ... that neither it nor a side file of it takes;
    // the new path. Throws std::filesystem::filesystem_error.
    static std::filesystem::path MoveAside(const std::filesystem::path& path);
};

} // namespace Kelvane::Data
