#pragma once

#include "platform/ui/Visibility.h"

#include <optional>
#include <string>
#include <string_view>

namespace Kelvane {

// One row of the region browser, built afresh for every listing and never
// changed afterwards.
struct BrowseRegionItem {
    // Icon-font code points: a folder, a download arrow, an error sign.
    static constexpr std::string_view FolderGlyph = "\uE838";
    static constexpr std::string_view DownloadGlyph = "\uE896";
    static constexpr std::string_view ErrorGlyph = "\uE783";

    static constexpr std::string_view CurrentRegionHeader = "Current region";
    static constexpr std::string_view AllRegionsHeader = "All regions";

    std::optional<std::string> Id; // none on the error row
    std::string Name;              // the error's message on the error row
    bool HasChildren = false;      // not shown; tells the click a level from a download
    std::string IconGlyph;
    std::optional<std::string> Subtitle; // the region's path, on the current-region row only
    std::optional<std::string> SectionHeader;

    Platform::Visibility SectionVisibility() const noexcept { return VisibleUnlessEmpty(SectionHeader); }
    Platform::Visibility SubtitleVisibility() const noexcept { return VisibleUnlessEmpty(Subtitle); }

    // A region's row: the folder for one with children, else the download arrow.
    static BrowseRegionItem ForRegion(std::string id, std::string name, bool hasChildren);
    // The row that stands for a catalogue that failed to load.
    static BrowseRegionItem ForError(std::string message);

private:
    static Platform::Visibility VisibleUnlessEmpty(const std::optional<std::string>& text) noexcept
    {
        return text && !text->empty() ? Platform::Visibility::Visible : Platform::Visibility::Collapsed;
    }
};

} // namespace Kelvane
