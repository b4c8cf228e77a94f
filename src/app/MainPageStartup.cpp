// Start-up: register the map files, open the active map, fall back to the
// other installed maps, or open the map manager.
#include "app/MainPage.h"

#include "app/OrderedStringMap.h"
#include "app/StartupFailureText.h"
#include "data/BrokenMapFile.h"
#include "data/InterruptedImport.h"
#include "data/MapDatabase.h"
#include "platform/async/FailureHooks.h"
#include "platform/async/ThreadPool.h"
#include "platform/storage/LocalFolder.h"
#include "platform/storage/MapsFolder.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Grid.h"
#include "platform/ui/TextBlock.h"
#include "rendering/MapRenderer.h"
#include "rendering/MapTheme.h"

#include <filesystem>
#include <optional>
#include <utility>

namespace Kelvane {

using Platform::Visibility;

namespace {

// The error's message alone.
std::string MessageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

} // namespace

Platform::FireAndForget MainPage::MainPage_Loaded(Platform::Page&, Platform::RoutedEventArgs&)
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    std::exception_ptr failure;
    try {
        co_await InitializeAsync();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || alive.Expired()) co_return;
    // The log has the error itself; the screen says which folder or file is at fault.
    Log("Startup Error: " + Platform::FailureHooks::Describe(failure));
    // A settings failure ends start-up before anything else.
    std::optional<std::filesystem::path> settingsFile;
    if (_settingsFailure) {
        try {
            settingsFile = Platform::LocalFolder::Path() / Platform::SettingsStore::FileName;
        } catch (...) {
            // No home folder: the error says so.
        }
    }
    ProgressOverlay->SetVisibility(Visibility::Visible);
    TxtProgressTitle->SetText("Startup Error");
    TxtProgressStatus->SetText(StartupFailureText::For(failure, settingsFile));
    // Nothing to retry.
    BtnDownload->SetVisibility(Visibility::Collapsed);
}

Platform::Task<void> MainPage::InitializeAsync()
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    if (_settingsFailure) std::rethrow_exception(_settingsFailure);
    if (!_settingsResetNotice.empty()) ShowMapNotice(std::exchange(_settingsResetNotice, std::string()));
    // An import that a crash or a kill ended leaves a marker: its map is settled before it could be registered.
    if (const std::filesystem::path maps = Platform::GetMapsFolder(); Data::InterruptedImport::AnyIn(maps)) {
        const auto recover = [maps] { return Data::InterruptedImport::RecoverFolder(maps); };
        auto recovering = Platform::RunOnThreadPool(recover);
        const auto kept = co_await recovering;
        if (alive.Expired()) co_return;
        // Kept for the next try, at the next start or import into it.
        for (const auto& [database, cause] : kept)
            Log("Interrupted import of '" + database.string() + "' not settled yet: " + cause);
    }
    RegisterUnlistedMapFiles();
    _activeMapId = LoadActiveMapId();
    const OrderedStringMap names = LoadMapNames();

    std::string keptMapId;
    const bool usable = _activeMapId && names.Contains(*_activeMapId) &&
                        std::filesystem::exists(Platform::GetDatabasePath(*_activeMapId));
    if (usable) {
        const std::string mapId = *_activeMapId;
        const std::filesystem::path path = Platform::GetDatabasePath(mapId);
        auto database = std::make_shared<Data::MapDatabase>(path);
        _database = database;
        std::exception_ptr failure;
        bool shown = false;
        try {
            Log("Opening DB...");
            Data::BrokenMapFile::CheckBeforeOpening(path);
            {
                MapWorkScope opening(*this);
                co_await database->OpenAsync();
            }
            if (alive.Expired()) co_return;
            // A switch took the page over meanwhile; it closes this database.
            if (_database != database) co_return;
            Log("Checking data...");
            // A map without ways is passed over but kept.
            if (database->HasWays()) {
                Log("Creating renderer...");
                _renderer = std::make_shared<Rendering::MapRenderer>(*database, _viewport, _theme);
                if (!HasSavedViewport()) CenterOnMap();
                Log("Showing map...");
                ProgressOverlay->SetVisibility(Visibility::Collapsed);
                StartGps();
                RedrawMap();
                BuildBoxIndexAsync();
                Log("Startup complete.");
                shown = true;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (alive.Expired() || shown) co_return;
        // Its opening failed while a switch took over: the switch is in charge now.
        if (_database != database) co_return;
        if (failure) {
            Log("DB error: " + Platform::FailureHooks::Describe(failure));
            // The renderer goes before the database it reads.
            co_await CloseOpenMapAsync();
            if (alive.Expired()) co_return;
            const Data::BrokenMapFile::Verdict verdict = Data::BrokenMapFile::Judge(path, failure);
            if (verdict.What != Data::BrokenMapFile::Fate::Keep) {
                ShowMapNotice(PurgeMap(mapId, verdict, failure));
                // A foreign file that could not be moved aside stays, and is not tried again now.
                if (std::filesystem::exists(path)) keptMapId = mapId;
            } else {
                // Locked, unreadable or failing to read: tried again at the next start or "Use".
                keptMapId = mapId;
                ShowKeptMapError(mapId, failure);
            }
        }
    }

    // The installed maps in the order of their name records; the ones just
    // removed are among them but have no file any more.
    for (const auto& [mapId, name] : names) {
        if (mapId == keptMapId || !std::filesystem::exists(Platform::GetDatabasePath(mapId))) continue;
        bool switched = false;
        try {
            co_await SwitchToMap(mapId);
            switched = true;
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (std::filesystem::exists(Platform::GetDatabasePath(mapId))) {
                Log("DB error: " + Platform::FailureHooks::Describe(error));
                ShowKeptMapError(mapId, error);
            } else {
                // SwitchToMap removed it, and its error says so.
                ShowMapNotice(MessageOf(error));
            }
        }
        if (alive.Expired() || switched) co_return;
    }

    StartGps();
    ShowMapManager(true);
}

} // namespace Kelvane
