#pragma once

#include <filesystem>
#include <string_view>

namespace Kelvane::Platform {

// The "Maps" folder inside the local folder, created (with the local folder)
// when missing. Throws std::filesystem::filesystem_error when it cannot be.
std::filesystem::path GetMapsFolder();

// Maps/<file name of mapId>.osm.db; creates the Maps folder when missing.
// The id is encoded by IdFileName, so the file always lies in that folder.
std::filesystem::path GetDatabasePath(std::string_view mapId);

} // namespace Kelvane::Platform
