// The map details dialog: the catalogue regions an installed map holds,
// grouped under their parents.
#include "app/MainPage.h"

#include "app/DownloadedMapItem.h"
#include "app/MapDisplayText.h"
#include "platform/ui/ContentDialog.h"
#include "platform/ui/ListView.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"

#include <unordered_set>

namespace Kelvane {

namespace {

// Shows which regions an installed map holds when its row is tapped. The row's tag leads to the
// list item, whose region ids are turned into lines in a panel inside a dialog. Without the
// catalogue the lines are plain names made from the ids; if it loads while the dialog is up, the
// same panel is cleared and filled again with regions grouped under their parents.
constexpr const char* Bullet = "\xE2\x80\xA2 "; // "• "
constexpr const char* ChildDash = "   \xE2\x80\x93 "; // three spaces, "– "

// One line of the dialog, styled as asked; a size of 0 keeps the default.
std::shared_ptr<Platform::TextBlock> Line(std::string text, double size, Platform::Thickness margin)
{
    auto line = std::make_shared<Platform::TextBlock>();
    line->SetText(text);
    if (size > 0) line->SetFontSize(size);
    line->SetMargin(margin);
    return line;
}

} // namespace

Platform::FireAndForget MainPage::MapItem_Tapped(Platform::StackPanel& sender, Platform::TappedRoutedEventArgs&)
{
    // The pointer form of any_cast gives null for a missing tag or one of another type instead of
    // throwing, and the tap is then ignored.
    const std::string* tag = std::any_cast<std::string>(&sender.Tag());
    if (tag == nullptr) co_return;
    const std::string mapId = *tag;
    std::optional<DownloadedMapItem> item;
    for (const std::any& entry : LvMyMaps->ItemsSource()) {
        const auto* map = std::any_cast<DownloadedMapItem>(&entry);
        if (map != nullptr && map->Id == mapId) {
            // A copy, because the list may be refilled while the dialog is open and its entries
            // replaced.
            item = *map;
            break;
        }
    }
    if (!item || item->RegionIds.empty()) co_return;

    // Shown at once, the regions named from their ids until the catalogue comes.
    auto panel = std::make_shared<Platform::StackPanel>();
    BuildMapRegionsContent(item->RegionIds, *panel);
    // Not awaited, so the dialog opens without waiting for the catalogue. The shared panel stays
    // valid for the filling even if the dialog is closed first.
    if (_catalog && !_catalog->IsLoaded()) FillInMapRegionsAsync(item->RegionIds, panel);
    Platform::ContentDialog dialog;
    dialog.SetTitle(item->Name);
    dialog.SetContent(panel);
    dialog.SetCloseButtonText("Close");
    // A failure to show goes to the application's error handler.
    co_await dialog.ShowAsync();
}

Platform::FireAndForget MainPage::FillInMapRegionsAsync(std::vector<std::string> regionIds,
                                                       std::shared_ptr<Platform::StackPanel> panel)
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    const std::exception_ptr failure = co_await LoadCatalogAsync();
    // Without it the names from the ids stay.
    if (alive.Expired() || failure || !_catalog || !_catalog->IsLoaded()) co_return;
    // BuildMapRegionsContent only appends, so the names made from the ids must go first or each
    // region would be listed twice.
    panel->Children().Clear();
    BuildMapRegionsContent(regionIds, *panel);
}

void MainPage::BuildMapRegionsContent(const std::vector<std::string>& regionIds, Platform::StackPanel& panel)
{
    if (!_catalog || !_catalog->IsLoaded()) {
        for (const std::string& id : regionIds) {
            auto line = std::make_shared<Platform::TextBlock>();
            line->SetText(Bullet + MapDisplayText::FormatRegionId(id));
            line->SetTextWrapping(Platform::TextWrapping::Wrap);
            panel.Children().Append(line);
        }
        return;
    }

    // Falls back to a name made from the id when the catalogue lacks the region or has no name for
    // it.
    const auto displayName = [this](const std::string& id) {
        const Download::GeofabrikIndex::RegionPtr region = _catalog->GetRegion(id);
        return region && !region->Name.empty() ? region->Name : MapDisplayText::FormatRegionId(id);
    };
    const std::unordered_set<std::string> inMap(regionIds.begin(), regionIds.end());

    // Groups in the order their parents first appear; singles after all groups.
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    std::vector<std::string> singles;
    for (const std::string& id : regionIds) {
        const Download::GeofabrikIndex::RegionPtr region = _catalog->GetRegion(id);
        // Regions that the catalogue does not know, or that have no parent, cannot be grouped and
        // are listed on their own.
        if (!region || !region->Parent) {
            singles.push_back(id);
            continue;
        }
        auto group = std::ranges::find(groups, *region->Parent, &decltype(groups)::value_type::first);
        // The iterator is taken from insert, since growing the vector may invalidate older ones.
        // Ids a1, b1, a2 with parents A and B give A with a1 and a2, then B with b1.
        if (group == groups.end()) group = groups.insert(groups.end(), {*region->Parent, {}});
        group->second.push_back(id);
    }

    for (const auto& [parent, children] : groups) {
        const Download::GeofabrikIndex::RegionList all = _catalog->GetChildren(parent);
        // The test for empty is needed because all_of is true for an empty range, which would make
        // a parent without listed children look complete.
        const bool complete =
            !all.empty() && std::ranges::all_of(all, [&](const auto& child) { return inMap.contains(child->Id); });
        // A parent whose children are all in the map takes one line. With two of three children
        // present it becomes a heading with those two below it.
        if (complete) {
            panel.Children().Append(Line(Bullet + displayName(parent), 14, {0, 2, 0, 2}));
            continue;
        }
        auto heading = Line(Bullet + displayName(parent), 14, {0, 4, 0, 0});
        heading->SetFontWeight(Platform::FontWeights::SemiBold);
        panel.Children().Append(heading);
        // Only the regions in the map are listed, in the order of their ids in the record, not all
        // children of the parent.
        for (const std::string& child : children) {
            auto line = Line(ChildDash + displayName(child), 13, {12, 1, 0, 1});
            line->SetOpacity(0.7);
            panel.Children().Append(line);
        }
    }
    for (const std::string& id : singles) panel.Children().Append(Line(Bullet + displayName(id), 14, {0, 2, 0, 2}));
}

} // namespace Kelvane
