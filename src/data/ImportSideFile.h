#pragma once

#include "platform/async/CancellationToken.h"

#include <filesystem>
#include <string>

namespace Kelvane::Data {

// The file an import into a map writes, beside the map, renamed over the map
// once it is complete: a failure, a cancel or a kill at any moment leaves the
// map exactly as it was. The map's marker (InterruptedImport) names the side
// file from its creation until the map has been replaced, so that a recovery
// knows to delete it.
class ImportSideFile {
public:
    static constexpr const char* Suffix = ".new";

    explicit ImportSideFile(std::filesystem::path map);

    // The side file of a map: its path followed by Suffix.
    static std::filesystem::path PathFor(const std::filesystem::path& map);

    const std::filesystem::path& Path() const noexcept { return _path; }
    const std::filesystem::path& Map() const noexcept { return _map; }

    // Marks the map, then makes the side file: a copy of the map's rows when
    // the map holds regions other than regionId, else nothing (the import
    // makes a new file). True when the rows were copied. Throws SQLite's and
    // the file system's errors, OperationCanceledException.
    bool Create(const std::string& regionId, const Platform::CancellationToken& token);

    // Renames the complete, closed side file over the map, then removes the
    // marker. Nothing may have the map open. Throws the file system's errors
    // and, when the map's log cannot be settled, SQLite's.
    void ReplaceMap();

    // Deletes the side file, then the marker; the marker stays when the file
    // cannot be deleted, for the next recovery. Never fails.
    void Discard() noexcept;

private:
    std::filesystem::path _map;
    std::filesystem::path _path;
};

} // namespace Kelvane::Data
