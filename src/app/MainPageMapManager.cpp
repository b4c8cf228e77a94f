// The map manager: the installed-maps list, switching maps, deleting them,
// and removing a map that fails to open.
#include "app/MainPage.h"

#include "app/DownloadedMapItem.h"
#include "app/InstalledMapRecords.h"
#include "app/MapDisplayText.h"
#include "app/OrderedStringMap.h"
#include "app/OrderedStringSet.h"
#include "app/PageSettings.h"
#include "data/BrokenMapError.h"
#include "data/InterruptedImport.h"
#include "data/MapDatabase.h"
#include "platform/async/CancellationTokenSource.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/FailureHooks.h"
#include "platform/async/OperationCanceledException.h"
#include "platform/async/ThreadPool.h"
#include "platform/sqlite/SqliteException.h"
#include "platform/storage/MapsFolder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListView.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/TextBlock.h"
#include "rendering/MapRenderer.h"
#include "rendering/MapTheme.h"

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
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
    const OrderedStringMap names = LoadMapNames();
    const OrderedStringSet installed = LoadInstalledRegions();
    std::vector<DownloadedMapItem> items;
    std::int64_t total = 0;
    for (const auto& [mapId, name] : names) {
        const std::filesystem::path path = Platform::GetDatabasePath(mapId);
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) continue;
        const bool active = _activeMapId && *_activeMapId == mapId;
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

void MainPage::EndMapWork() noexcept
{
    if (--_mapWorkInFlight > 0 || _mapWorkWaiters.empty()) return;
    auto waiters = std::make_shared<std::vector<Platform::TaskCompletionSource<void>>>(std::move(_mapWorkWaiters));
    _mapWorkWaiters.clear();
    // Later, so that the work's own continuation (and its references) is done first.
    try {
        Platform::Dispatcher::Post([waiters] {
            for (auto& waiter : *waiters) waiter.TrySetResult();
        });
    } catch (...) {
        for (auto& waiter : *waiters) waiter.TrySetResult();
    }
}

Platform::Task<void> MainPage::EnsureRendererCacheAsync()
{
    // Both stay alive until the refresh is over, whatever the page does meanwhile;
    // the renderer goes first.
    const std::shared_ptr<Data::MapDatabase> database = _database;
    const std::shared_ptr<Rendering::MapRenderer> renderer = _renderer;
    if (!renderer) co_return;
    MapWorkScope refreshing(*this);
    co_await renderer->EnsureCacheAsync();
}

Platform::Task<void> MainPage::WaitForMapWorkAsync()
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    while (_mapWorkInFlight > 0) {
        Platform::TaskCompletionSource<void> idle;
        Platform::Task<void> idleTask = idle.Task();
        _mapWorkWaiters.push_back(std::move(idle));
        try {
            co_await idleTask;
        } catch (const Platform::OperationCanceledException&) {
            // The page went and took the waiters with it.
        }
        if (alive.Expired()) co_return;
    }
}

Platform::Task<void> MainPage::CloseOpenMapAsync()
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    // It would hold the file past the close: an import renames another over it.
    if (_boxIndexBuild) _boxIndexBuild->Cancel();
    std::shared_ptr<Rendering::MapRenderer> renderer = std::move(_renderer);
    std::shared_ptr<Data::MapDatabase> database = std::move(_database);
    _renderer.reset();
    _database.reset();
    if (!renderer && !database) co_return;
    // No query may run on a closed database.
    co_await WaitForMapWorkAsync();
    // Gone meanwhile: whoever holds the last reference closes them.
    if (alive.Expired()) co_return;
    renderer.reset();
    if (database) database->Dispose();
}

Platform::FireAndForget MainPage::BuildBoxIndexAsync()
{
    // One at a time: a map kept open across a job may still be building.
    if (!_database || !_database->IsOpen() || _boxIndexBuild) co_return;
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    const std::filesystem::path path = _database->Path();
    const auto source = std::make_shared<Platform::CancellationTokenSource>();
    _boxIndexBuild = source;
    const Platform::CancellationToken token = source->Token();
    const auto build = [path, token] {
        Data::MapDatabase database(path);
        database.Open();
        if (!database.HasBoxIndex()) database.BuildBoxIndex(token);
    };
    std::exception_ptr failure;
    {
        MapWorkScope building(*this);
        try {
            co_await Platform::RunOnThreadPool(build);
        } catch (const Platform::OperationCanceledException&) {
            // Closed meanwhile: built again at the next opening.
        } catch (...) {
            failure = std::current_exception();
        }
        if (alive.Expired()) co_return;
        if (_boxIndexBuild == source) _boxIndexBuild.reset();
    }
    // The map stays as it was and is read as before.
    if (failure) Log("Box index error: " + Platform::FailureHooks::Describe(failure));
}

void MainPage::CenterOnMap()
{
    const std::optional<Data::MapBounds> bounds = _database->GetBounds();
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
    _renderer = std::make_shared<Rendering::MapRenderer>(*_database, _viewport, _theme);
    CenterOnMap();
    ProgressOverlay->SetVisibility(Visibility::Collapsed);
    _gps.CentreOnNextFix();
    StartGps();
    RedrawMap();
    BuildBoxIndexAsync();
}

Platform::Task<void> MainPage::SwitchToMap(std::string mapId)
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    co_await CloseOpenMapAsync();
    if (alive.Expired()) co_return;
    const std::filesystem::path path = Platform::GetDatabasePath(mapId);
    auto database = std::make_shared<Data::MapDatabase>(path);
    _database = database;

    std::exception_ptr failure;
    // A failed write of the settings never costs the map its files.
    bool storing = false;
    try {
        {
            // What an interrupted import left is settled first; a map still
            // locked keeps its marker for the next try.
            MapWorkScope settling(*this);
            const auto settle = [path] { return Data::InterruptedImport::Recover(path); };
            Platform::Task<std::optional<std::string>> recovery = Platform::RunOnThreadPool(settle);
            const std::optional<std::string> kept = co_await recovery;
            if (alive.Expired()) co_return;
            if (kept) Log("Interrupted import of '" + path.string() + "' not settled yet: " + *kept);
        }
        if (_database != database) co_return;
        Data::BrokenMapFile::CheckBeforeOpening(path);
        {
            MapWorkScope opening(*this);
            co_await database->OpenAsync();
        }
        if (alive.Expired()) co_return;
        // Another switch took the page over meanwhile; it closes this database.
        if (_database != database) co_return;
        if (!database->RunIntegrityCheck()) {
            throw Data::BrokenMapError("Map database for '" + mapId + "' failed integrity check.",
                                       std::string(Data::BrokenMapFile::DamagedCause));
        }
        _renderer = std::make_shared<Rendering::MapRenderer>(*database, _viewport, _theme);
        storing = true;
        SetActiveMapId(mapId);
        storing = false;
        CenterOnMap();
        ProgressOverlay->SetVisibility(Visibility::Collapsed);
        _gps.CentreOnNextFix();
        StartGps();
        RedrawMap();
        BuildBoxIndexAsync();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;

    if (_database == database) {
        co_await CloseOpenMapAsync();
        if (alive.Expired()) co_return;
    }
    if (storing) std::rethrow_exception(failure);
    // Judged and settled at once: nothing may open the file in between.
    const Data::BrokenMapFile::Verdict verdict = Data::BrokenMapFile::Judge(path, failure);
    if (verdict.What == Data::BrokenMapFile::Fate::Keep) std::rethrow_exception(failure);
    throw std::runtime_error(PurgeMap(mapId, verdict, failure));
}

void MainPage::ShowKeptMapError(const std::string& mapId, std::exception_ptr failure)
{
    ShowMapNotice("The map '" + mapId + "' could not be opened and was kept: " +
                  Platform::FailureHooks::Describe(failure));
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

std::string MainPage::PurgeMap(const std::string& mapId, const Data::BrokenMapFile::Verdict& verdict,
                               std::exception_ptr failure)
{
    const std::filesystem::path path = Platform::GetDatabasePath(mapId);
    const std::string error = Platform::FailureHooks::Describe(failure);
    std::string text;
    if (verdict.What == Data::BrokenMapFile::Fate::MoveAside) {
        std::filesystem::path aside;
        try {
            aside = Data::BrokenMapFile::MoveAside(path);
        } catch (...) {
            const std::string why = Platform::FailureHooks::Describe(std::current_exception());
            Log("Map '" + mapId + "' (" + path.string() + ") is " + verdict.Cause + " and was kept: " + why);
            return "The map '" + mapId + "' was not a Kelvane map and could not be moved aside: " + why;
        }
        Log("Map '" + mapId + "' (" + path.string() + ") is " + verdict.Cause + ": moved to " + aside.string() +
            " (" + error + ")");
        text = "The map '" + mapId + "' was not a Kelvane map and was moved to '" + aside.string() + "'";
    } else {
        // A file left behind is not reported; the records go all the same.
        Data::MapDatabase::DeleteFiles(path);
        Log("Map '" + mapId + "' (" + path.string() + ") removed: " + verdict.Cause + " (" + error + ")");
        text = "The map '" + mapId + "' was damaged and has been removed: " + verdict.Cause;
    }
    RemoveMapName(mapId);
    UnregisterMapRegions(mapId);
    if (_activeMapId && *_activeMapId == mapId) {
        _activeMapId.reset();
        PageSettings::RemoveActiveMapId();
    }
    return text;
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

    const OrderedStringMap names = LoadMapNames();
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

    if (_activeMapId && *_activeMapId == mapId) {
        co_await CloseOpenMapAsync();
        if (alive.Expired()) co_return;
        _activeMapId.reset();
        PageSettings::RemoveActiveMapId();
    }
    co_await DeleteMapFiles(mapId);
    if (alive.Expired()) co_return;
    RemoveMapName(mapId);
    UnregisterMapRegions(mapId);
    RefreshMyMapsList();

    const OrderedStringMap remaining = LoadMapNames();
    if (remaining.Empty()) {
        MyMapsPanel->SetVisibility(Visibility::Collapsed);
        BrowsePanel->SetVisibility(Visibility::Visible);
        ShowBrowseLevel(std::nullopt);
        co_return;
    }
    if (_activeMapId) co_return;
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
