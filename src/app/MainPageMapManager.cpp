// The map manager: the installed-maps list, switching maps and deleting them.
#include "app/MainPage.h"

#include "app/DownloadedMapItem.h"
#include "app/InstalledMapRecords.h"
#include "app/MapDisplayText.h"
#include "app/OrderedStringMap.h"
#include "app/OrderedStringSet.h"
#include "data/BrokenMapFile.h"
#include "data/MapDatabase.h"
#include "platform/async/ThreadPool.h"
#include "platform/storage/MapsFolder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListView.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/TextBlock.h"
#include "rendering/MapRenderer.h"
#include "rendering/MapTheme.h"

#include <filesystem>
#include <system_error>

namespace Kelvane {

using Platform::Visibility;

void MainPage::ShowMapManager(bool browse)
{
    MapManagerPanel->SetVisibility(Visibility::Visible);
    // A picker left open when the manager was closed would stand beside the list.
    WorldMapPanel->SetVisibility(Visibility::Collapsed);
    if (browse) {
        MyMapsPanel->SetVisibility(Visibility::Collapsed);
        BrowsePanel->SetVisibility(Visibility::Visible);
        ShowBrowseLevel(std::nullopt);
    } else {
        MyMapsPanel->SetVisibility(Visibility::Visible);
        BrowsePanel->SetVisibility(Visibility::Collapsed);
        RefreshMyMapsList();
    }
}

Platform::FireAndForget MainPage::RefreshMyMapsList()
{
    // The rows come from the records at once: the catalogue, which may take
    // long to come or never come, only tells the maps of more regions.
    FillMyMapsList();
    if (!_catalog || _catalog->IsLoaded()) co_return;
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    const std::exception_ptr failure = co_await LoadCatalogAsync();
    // One that fails changes nothing shown.
    if (alive.Expired() || failure || !_catalog || !_catalog->IsLoaded()) co_return;
    FillMyMapsList();
}

void MainPage::FillMyMapsList()
{
    // Without the catalogue the records and the ids' segments tell the regions' maps.
    const OrderedStringMap names = InstalledMapRecords::LoadMapNames();
    const OrderedStringSet installed = InstalledMapRecords::LoadInstalledRegions();
    std::vector<DownloadedMapItem> items;
    std::int64_t total = 0;
    for (const auto& [mapId, name] : names) {
        const std::filesystem::path path = Platform::GetDatabasePath(mapId);
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) continue;
        const bool active = _openMap.ActiveMapId() == mapId;
        // The database file alone; its -wal and -shm side files do not count.
        const std::uintmax_t length = std::filesystem::file_size(path, error);
        const std::int64_t size = error ? 0 : static_cast<std::int64_t>(length);
        total += size;

        std::vector<std::string> regionIds;
        for (const std::string& regionId : installed) {
            if (InstalledMapRecords::GetMapIdForRegion(regionId, _catalog.get()) == mapId) {
                regionIds.push_back(regionId);
            }
        }

        std::string quality = "Original";
        try {
            // Opening an empty file would make a database of it, and its use could no longer tell.
            if (!Data::BrokenMapFile::IsEmpty(path)) {
                Data::MapDatabase database(path);
                database.Open();
                const std::optional<std::string> stored = database.GetMetadata("quality");
                if (stored && !stored->empty()) quality = MapDisplayText::CapitalizeWord(*stored);
            }
        } catch (...) {
            // A map that cannot be read is listed as Original.
        }

        std::string subtitle = quality;
        if (regionIds.size() == 1) {
            subtitle += " \xC2\xB7 1 region";
        } else if (regionIds.size() >= 2) {
            subtitle += " \xC2\xB7 " + std::to_string(regionIds.size()) + " regions";
        }
        subtitle += " \xC2\xB7 " + MapDisplayText::FormatSize(size);

        DownloadedMapItem item;
        item.Id = mapId;
        item.Name = name;
        item.SubtitleText = std::move(subtitle);
        item.UseVisibility = active ? Visibility::Collapsed : Visibility::Visible;
        item.IsActive = active;
        item.RegionIds = std::move(regionIds);
        items.push_back(std::move(item));
    }

    LvMyMaps->SetItemsSource(items);
    TxtNoMaps->SetVisibility(items.empty() ? Visibility::Visible : Visibility::Collapsed);
    TxtMapsTotal->SetText(items.empty() ? std::string() : "Total: " + MapDisplayText::FormatSize(total));
}

void MainPage::CenterOnMap(const std::optional<Data::MapBounds>& bounds)
{
    if (!bounds) return;
    _viewport.CenterLat = (bounds->MinLat + bounds->MaxLat) * 0.5;
    _viewport.CenterLon = (bounds->MinLon + bounds->MaxLon) * 0.5;
    ZoomToSmallMap(*bounds);
}

void MainPage::ZoomToSmallMap(const Data::MapBounds& box)
{
    // Before the canvas has its size, the fit waits for it.
    if (_viewport.Width <= 0 || _viewport.Height <= 0) {
        _pendingMapFit = box;
        return;
    }
    _pendingMapFit.reset();
    if (_viewport.IsSmallOnScreen(box)) _viewport.Zoom = _viewport.WholeZoomToFit(box);
}

void MainPage::ShowImportedMap()
{
    ShowOpenedMap(_openMap.MakeRenderer());
}

void MainPage::ShowOpenedMap(const std::optional<Data::MapBounds>& bounds)
{
    CenterOnMap(bounds);
    ProgressOverlay->SetVisibility(Visibility::Collapsed);
    _gps.CentreOnNextFix();
    StartGps();
    RedrawMap();
    _openMap.BuildBoxIndexAsync();
}

Platform::Task<void> MainPage::SwitchToMap(std::string mapId)
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    const OpenMapController::OpenResult opened = co_await _openMap.SwitchToMap(std::move(mapId));
    // Another switch took over meanwhile, and shows its map.
    if (alive.Expired() || opened.Outcome != OpenMapController::OpenOutcome::Opened) co_return;
    ShowOpenedMap(opened.Bounds);
}

Platform::FireAndForget MainPage::ShowMapNotice(std::string text)
{
    _mapNotices.push_back(std::move(text));
    if (_showingMapNotices) co_return;
    _showingMapNotices = true;
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    // One dialog at a time: the host refuses a second while one is open.
    while (!_mapNotices.empty()) {
        const Platform::MessageDialog dialog(std::move(_mapNotices.front()), "Kelvane Error");
        _mapNotices.pop_front();
        try {
            Platform::Task<Platform::UICommand> shown = dialog.ShowAsync();
            co_await shown;
        } catch (...) {
            // Another dialog may be open; the text is in the log.
        }
        if (alive.Expired()) co_return;
    }
    _showingMapNotices = false;
}

Platform::Task<void> MainPage::DeleteMapFiles(std::string mapId)
{
    const std::filesystem::path path = Platform::GetDatabasePath(mapId);
    const auto work = [path] { Data::MapDatabase::DeleteFiles(path); };
    co_await Platform::RunOnThreadPool(work);
}

Platform::FireAndForget MainPage::BtnUseMap_Click(Platform::Button& sender, Platform::RoutedEventArgs&)
{
    const std::string* tag = std::any_cast<std::string>(&sender.Tag());
    if (tag == nullptr) co_return;
    const std::string mapId = *tag;
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    // A failure goes to the application's error handler.
    co_await SwitchToMap(mapId);
    if (alive.Expired()) co_return;
    // The manager stays open; the map shows once it closes.
    RefreshMyMapsList();
}

Platform::FireAndForget MainPage::BtnDeleteMap_Click(Platform::Button& sender, Platform::RoutedEventArgs&)
{
    const std::string* tag = std::any_cast<std::string>(&sender.Tag());
    if (tag == nullptr) co_return;
    const std::string mapId = *tag;
    const Platform::LifetimeWatch alive = _lifetime.Watch();

    const OrderedStringMap names = InstalledMapRecords::LoadMapNames();
    const std::string* recorded = names.Find(mapId);
    const std::string name = recorded ? *recorded : mapId;
    Platform::MessageDialog dialog("Delete \"" + name + "\"? This will remove all map data.", "Delete Map");
    dialog.Commands().push_back(Platform::UICommand{"Delete"});
    dialog.Commands().push_back(Platform::UICommand{"Cancel"});
    // Enter and Escape both keep the map.
    dialog.SetDefaultCommandIndex(1);
    dialog.SetCancelCommandIndex(1);
    Platform::Task<Platform::UICommand> shown = dialog.ShowAsync();
    const Platform::UICommand choice = co_await shown;
    if (alive.Expired() || choice.Label != "Delete") co_return;

    if (_openMap.ActiveMapId() == mapId) {
        co_await _openMap.CloseOpenMapAsync();
        if (alive.Expired()) co_return;
        _openMap.ForgetActiveMap();
    }
    co_await DeleteMapFiles(mapId);
    if (alive.Expired()) co_return;
    InstalledMapRecords::RemoveMapName(mapId);
    InstalledMapRecords::UnregisterMapRegions(mapId, _catalog.get());
    RefreshMyMapsList();

    const OrderedStringMap remaining = InstalledMapRecords::LoadMapNames();
    if (remaining.Empty()) {
        MyMapsPanel->SetVisibility(Visibility::Collapsed);
        BrowsePanel->SetVisibility(Visibility::Visible);
        ShowBrowseLevel(std::nullopt);
        co_return;
    }
    if (_openMap.ActiveMapId()) co_return;
    for (const auto& [otherId, otherName] : remaining) {
        if (!std::filesystem::exists(Platform::GetDatabasePath(otherId))) continue;
        co_await SwitchToMap(otherId);
        if (alive.Expired()) co_return;
        RefreshMyMapsList();
        break;
    }
}

void MainPage::BtnCloseManager_Click(Platform::Button&, Platform::RoutedEventArgs&)
{
    MapManagerPanel->SetVisibility(Visibility::Collapsed);
    RedrawMap();
}

} // namespace Kelvane
