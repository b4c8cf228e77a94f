// GPS on the page: the controller's events applied to the canvas, the GPS
// button's glyph and the keep-screen-on request while following.
#include "app/MainPage.h"

#include "platform/app/DisplayRequest.h"
#include "platform/async/FailureHooks.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasControl.h"
#include "platform/ui/Grid.h"
#include "platform/ui/TextBlock.h"
#include "rendering/MapRenderer.h"

namespace Kelvane {

using Platform::Visibility;

namespace {

// The idle glyph in the map buttons' own text colour on their white disc;
// following shows the gold glyph on a dark disc (assets/MainPage.css).
constexpr Platform::Color IdleGlyph = Platform::Color::FromArgb(0xFF202124);
// The stylesheet selects on this name, so the two must change together or the dark disc is lost.
constexpr const char* FollowingClass = "gps-following";

} // namespace

// To be called once, before GPS starts: a second call would attach every handler twice, and events
// raised earlier would be missed.
void MainPage::HookGps()
{
    _gps.IndicatorChanged += [this] { UpdateGpsIndicator(); };
    _gps.MarkerMoved += [this] {
        // The canvas pointer is cleared when the page unloads, hence the test.
        if (MapCanvas) MapCanvas->Invalidate();
    };
    // Following only fills the cache and repaints. RedrawMap would also save the view, restart the
    // download check and overwrite the coordinates text at each step.
    _gps.ViewFollowed += [this] { EnsureGpsCache(); };
    _gps.ViewCentred += [this] { RedrawMap(); };
    _gps.StatusShown += [this](const std::string& text) {
        if (TxtCoordinates) TxtCoordinates->SetText(text);
    };
    _gps.FirstFix += [this] {
        // The browser's root list starts with the region at the position.
        if (MapManagerPanel->Visibility() == Visibility::Visible &&
            BrowsePanel->Visibility() == Visibility::Visible && !_browseParentId) {
            // Only the root level is rebuilt; a user who has gone down into a region keeps the
            // list on screen.
            ShowBrowseLevel(std::nullopt);
        }
    };
}

void MainPage::StartGps()
{
    _gps.Start();
}

void MainPage::StopGps()
{
    _gps.Stop();
}

void MainPage::BtnGps_Click(Platform::Button&, Platform::RoutedEventArgs&)
{
    _gps.GoToPosition();
}

Platform::FireAndForget MainPage::EnsureGpsCache()
{
    if (!_openMap.Renderer()) co_return;
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    try {
        co_await _openMap.EnsureRendererCacheAsync();
        // The page may have gone while the cache was filling, so neither the canvas nor the log is
        // touched before this test.
        if (alive.Expired()) co_return;
        if (MapCanvas) MapCanvas->Invalidate();
    } catch (...) {
        if (alive.Expired()) co_return;
        Log("EnsureGpsCache error: " + Platform::FailureHooks::Describe(std::current_exception()));
    }
}

void MainPage::UpdateGpsIndicator()
{
    switch (_gps.Look()) {
    case GpsController::ButtonLook::Following: SetGpsGlyph(Platform::Colors::Gold, true); break;
    // Painting the glyph transparent keeps it in its place, so the button does not change size as
    // it blinks.
    case GpsController::ButtonLook::BlinkHidden: SetGpsGlyph(Platform::Colors::Transparent, false); break;
    case GpsController::ButtonLook::BlinkShown:
    case GpsController::ButtonLook::Idle: SetGpsGlyph(IdleGlyph, false); break;
    }
    // The display request is settled along with the look, so a change in following reaches both.
    UpdateDisplayRequest();
}

void MainPage::SetGpsGlyph(Platform::Color color, bool following)
{
    if (GpsIcon) GpsIcon->SetForeground(Platform::SolidColorBrush(color));
    if (!BtnGps) return;
    if (following) {
        BtnGps->Widget().add_css_class(FollowingClass);
    } else {
        BtnGps->Widget().remove_css_class(FollowingClass);
    }
}

void MainPage::UpdateDisplayRequest()
{
    if (_gps.DisplayKeptOn()) {
        RequestDisplayActive();
    } else {
        ReleaseDisplayRequest();
    }
}

void MainPage::RequestDisplayActive()
{
    // The flag pairs each request with one release: three updates in a row while following ask for
    // the display once.
    if (_displayRequestActive) return;
    try {
        if (!_displayRequest) _displayRequest = std::make_unique<Platform::DisplayRequest>();
        _displayRequest->RequestActive();
        // Set only after the request succeeded, so a failed one is tried again at the next update.
        _displayRequestActive = true;
    } catch (...) {
    }
}

void MainPage::ReleaseDisplayRequest()
{
    if (!_displayRequestActive) return;
    try {
        if (_displayRequest) _displayRequest->RequestRelease();
    } catch (...) {
    }
    // Cleared even when the release fails, so that a later request is not turned away by a stale
    // flag. The object itself is kept for reuse.
    _displayRequestActive = false;
}

} // namespace Kelvane
