#include "download/MapRegion.h"

#include "download/GeofabrikRegion.h"
#include "platform/storage/IdFileName.h"

namespace Kelvane::Download {

MapRegion MapRegion::FromGeofabrikRegion(const GeofabrikRegion& region)
{
    MapRegion job;
    job.Id = region.Id;
    job.Name = region.Name;
    job.Url = region.PbfUrl;
    job.FileName = ExtractFileName(region.Id);
    return job;
}

std::string MapRegion::ExtractFileName(std::string_view id)
{
    std::string name = Platform::IdFileName::Encode(id);
    name += ExtractSuffix;
    return name;
}

} // namespace Kelvane::Download
