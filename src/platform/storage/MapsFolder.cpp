#include "platform/storage/MapsFolder.h"

#include "platform/storage/IdFileName.h"
#include "platform/storage/LocalFolder.h"

namespace Kelvane::Platform {

std::filesystem::path GetMapsFolder()
{
    std::filesystem::path folder = LocalFolder::Path() / "Maps";
    std::filesystem::create_directories(folder);
    return folder;
}

std::filesystem::path GetDatabasePath(std::string_view mapId)
{
    std::string fileName = IdFileName::Encode(mapId);
    fileName += ".osm.db";
    return GetMapsFolder() / fileName;
}

} // namespace Kelvane::Platform
