// Start-up: the settings' failure or reset said, the map the open-map
// controller chose shown, or the map manager opened.
#include "app/MainPage.h"

#include "app/StartupFailureText.h"
#include "platform/async/FailureHooks.h"
#include "platform/storage/LocalFolder.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Grid.h"
#include "platform/ui/TextBlock.h"

#include <filesystem>
#include <optional>
#include <utility>

namespace Kelvane {

using Platform::Visibility;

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
    const OpenMapController::StartupResult started = co_await _openMap.StartAsync(!HasSavedViewport());
    if (alive.Expired()) co_return;
    switch (started.Outcome) {
    case OpenMapController::StartupOutcome::ActiveMapShown:
        CenterOnMap(started.Bounds);
        Log("Showing map...");
        ProgressOverlay->SetVisibility(Visibility::Collapsed);
        StartGps();
        RedrawMap();
        _openMap.BuildBoxIndexAsync();
        Log("Startup complete.");
        break;
    case OpenMapController::StartupOutcome::OtherMapShown:
        ShowOpenedMap(started.Bounds);
        break;
    case OpenMapController::StartupOutcome::NoMapShown:
        StartGps();
        ShowMapManager(true);
        break;
    case OpenMapController::StartupOutcome::Superseded:
        // A switch took the page over meanwhile, and shows its map.
        break;
    }
}

} // namespace Kelvane
