#pragma once

#include "platform/ui/Visibility.h"

#include <string>
#include <vector>

namespace Kelvane {

// One row of the installed-maps list, made by MainPage::RefreshMyMapsList
// and never changed afterwards.
struct DownloadedMapItem {
    std::string Id; // the map id
    std::string Name;
    // Quality, region count and size joined by " · ".
    std::string SubtitleText;
    // Collapsed on the active map's row: it is in use already.
    Platform::Visibility UseVisibility = Platform::Visibility::Visible;
    bool IsActive = false;
    // The installed regions the map holds, for the details dialog.
    std::vector<std::string> RegionIds;
};

} // namespace Kelvane
