#include "app/MapFileRegistration.h"

#include "app/InstalledMapRecords.h"
#include "app/MapDisplayText.h"
#include "app/PageSettings.h"
#include "data/BrokenMapFile.h"
#include "data/MapDatabase.h"
#include "platform/storage/IdFileName.h"
#include "platform/storage/MapsFolder.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace Kelvane {

namespace {

constexpr std::string_view DatabaseSuffix = ".osm.db";

} // namespace

void MapFileRegistration::RegisterUnlistedMapFiles(const std::function<void(const std::string&)>& setActiveMapId)
{
    const std::filesystem::path folder = Platform::GetMapsFolder();
    const OrderedStringMap names = InstalledMapRecords::LoadMapNames();
    OrderedStringSet installed = InstalledMapRecords::LoadInstalledRegions();
    OrderedStringMap regionMap = InstalledMapRecords::LoadRegionCountryMap();

    std::vector<std::filesystem::path> files;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
        std::error_code error;
        if (!entry.is_regular_file(error)) continue;
        const std::string name = entry.path().filename().string();
        if (name.size() >= DatabaseSuffix.size() && name.ends_with(DatabaseSuffix)) files.push_back(entry.path());
    }

    for (const std::filesystem::path& file : files) {
        try {
            // The file name is the map id as IdFileName wrote it.
            const std::optional<std::string> mapId =
                Platform::IdFileName::Decode(file.filename().string(), DatabaseSuffix);
            if (!mapId) continue;
            if (!names.Contains(*mapId)) {
                InstalledMapRecords::SetMapName(*mapId, MapDisplayText::CapitalizeWords(*mapId));
                if (!PageSettings::LoadActiveMapId()) setActiveMapId(*mapId);
            }
            // An empty file holds no regions, and opening it would make a database of it.
            if (Data::BrokenMapFile::IsEmpty(file)) continue;
            Data::MapDatabase database(file);
            database.Open();
            const auto regions = database.GetRegions();
            database.Dispose();
            for (const auto& [regionId, regionName] : regions) {
                installed.Add(regionId);
                regionMap.Set(regionId, *mapId);
            }
        } catch (...) {
            // This file stays as far as it got; the others go on.
        }
    }

    InstalledMapRecords::SaveInstalledRegions(installed);
    InstalledMapRecords::SaveRegionCountryMap(regionMap);
}

} // namespace Kelvane
