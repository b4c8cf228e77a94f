#pragma once

#include "platform/canvas/Color.h"

#include <string>

namespace Kelvane {

// One row of the theme list, made by MainPage::RefreshThemeList; the list is
// rebuilt rather than changed.
struct ThemeListItem {
    static constexpr const char* ActiveText = "\xE2\x97\x8F Active"; // "● Active"

    std::string Id;
    std::string Name;
    // ActiveText on the current theme's row, empty on the others.
    std::string ActiveMarker;
    Platform::Color PreviewColor;
    Platform::Color PreviewRoadColor;
};

} // namespace Kelvane
