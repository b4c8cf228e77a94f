// A frame of the map canvas: the world basemap, the map, the position marker.
#include "app/MainPage.h"

#include "basemap/WorldBasemapRenderer.h"
#include "platform/async/FailureHooks.h"
#include "platform/ui/CanvasControl.h"
#include "rendering/MapAttribution.h"
#include "rendering/MapRenderer.h"
#include "rendering/MapTheme.h"

namespace Kelvane {

void MainPage::MapCanvas_Draw(Platform::CanvasControl& sender, Platform::CanvasDrawEventArgs& args)
{
    _viewport.Width = sender.ActualWidth();
    _viewport.Height = sender.ActualHeight();
    // Drawn as usual under the panels and the overlay too: the map shows beside
    // the manager and through the overlay's shade.
    if (!_basemap->IsLoaded) EnsureWorldBasemapAsync();
    try {
        _basemap->Draw(args.DrawingSession, sender, _viewport, *_theme);
    } catch (...) {
        Log("Basemap draw error: " + Platform::FailureHooks::Describe(std::current_exception()));
    }
    const std::optional<GpsMarker> marker = _gps.Marker();
    if (Rendering::MapRenderer* renderer = _openMap.Renderer().get()) {
        try {
            // Only a view the cache has not seen yet: an empty result redrawn
            // would restart the download offer's wait and query again at frame rate.
            if (!renderer->HasData() && renderer->NeedsRefresh() && sender.ActualWidth() > 0 &&
                sender.ActualHeight() > 0) {
                RedrawMap();
            }
            renderer->Draw(args.DrawingSession, sender);
            if (marker) {
                marker->Draw(args.DrawingSession, args.DrawingSession, renderer->Viewport, *renderer->Theme);
            }
            // The data's licence asks for the credit wherever the map is shown.
            if (renderer->HasData()) {
                Rendering::MapAttribution::Draw(args.DrawingSession, *renderer->Theme,
                                                static_cast<float>(_viewport.Width),
                                                static_cast<float>(_viewport.Height));
            }
        } catch (...) {
            Log("Draw error: " + Platform::FailureHooks::Describe(std::current_exception()));
        }
    } else if (marker) {
        try {
            marker->Draw(args.DrawingSession, sender, _viewport, *_theme);
        } catch (...) {
            Log("GPS draw error: " + Platform::FailureHooks::Describe(std::current_exception()));
        }
    }
}

Platform::FireAndForget MainPage::EnsureWorldBasemapAsync()
{
    if (_basemap->IsLoaded || IsBasemapLoading) co_return;
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    // The load goes on with the renderer even if the page goes meanwhile.
    const std::shared_ptr<Basemap::WorldBasemapRenderer> basemap = _basemap;
    IsBasemapLoading = true;
    co_await basemap->EnsureLoadedAsync(); // never fails
    if (alive.Expired()) co_return;
    if (basemap->IsLoaded && MapCanvas) MapCanvas->Invalidate();
    IsBasemapLoading = false;
}

} // namespace Kelvane
