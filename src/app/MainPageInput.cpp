// Map input and the redraw every change of the view goes through.
#include "app/MainPage.h"

#include "app/NumberText.h"
#include "platform/async/FailureHooks.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasControl.h"
#include "platform/ui/TextBlock.h"
#include "rendering/MapRenderer.h"

#include <cmath>

namespace Kelvane {

// Turns pointer, wheel, touch and button input into changes of _viewport, then brings the page up
// to date in one place. Handlers change the viewport first and call RedrawMap after, which updates
// the texts, saves the view, restarts the download check and fills the renderer's cache before
// repainting. Dragging, the wheel and gestures also stop GPS following, while the zoom buttons
// leave it alone.
Platform::FireAndForget MainPage::RedrawMap()
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    try {
        // With the zoom unchanged a moved view is drawn from the cache at once.
        const std::shared_ptr<Rendering::MapRenderer>& renderer = _openMap.Renderer();
        // With the cache at zoom 12, a pan at 12 repaints now; a step to 12.5 differs by 0.5 and
        // waits for the repaint after the cache is filled.
        if (renderer && std::fabs(renderer->CacheZoom - _viewport.Zoom) < 0.01 && MapCanvas) MapCanvas->Invalidate();
        std::string zoom = "Z";
        zoom += NumberText::Fixed(_viewport.Zoom, 0);
        TxtZoom->SetText(zoom);
        // Signed numbers under fixed suffixes: the south and the west read negative.
        std::string position = NumberText::Fixed(_viewport.CenterLat, 4);
        position += "\xC2\xB0 N, ";
        position += NumberText::Fixed(_viewport.CenterLon, 4);
        position += "\xC2\xB0 E";
        TxtCoordinates->SetText(position);
        SaveViewport();
        ScheduleDownloadHereCheck();
        if (_openMap.Renderer()) {
            co_await _openMap.EnsureRendererCacheAsync();
            if (alive.Expired()) co_return;
        }
        // Reached without a renderer too, since the basemap and the marker still have to follow
        // the view.
        if (MapCanvas) MapCanvas->Invalidate();
    } catch (...) {
        if (!alive.Expired()) Log("RedrawMap error: " + Platform::FailureHooks::Describe(std::current_exception()));
    }
}

void MainPage::MapCanvas_PointerPressed(Platform::CanvasControl& sender, Platform::PointerRoutedEventArgs& e)
{
    // Any button of any device drags.
    _isDragging = true;
    // The press is the starting point for the first move, which would otherwise jump by the
    // distance from the previous drag's end.
    _lastPointerX = e.Position.X;
    _lastPointerY = e.Position.Y;
    // Capture keeps the moves and the release coming when the pointer leaves the canvas, so the
    // drag can end.
    sender.CapturePointer(e.Pointer);
    e.Handled = true;
}

void MainPage::MapCanvas_PointerMoved(Platform::CanvasControl&, Platform::PointerRoutedEventArgs& e)
{
    if (!_isDragging) return;
    const double dx = static_cast<double>(e.Position.X) - static_cast<double>(_lastPointerX);
    const double dy = static_cast<double>(e.Position.Y) - static_cast<double>(_lastPointerY);
    _viewport.Pan(dx, dy);
    // Each move pans by its own step: x going from 100 to 112 to 115 pans by 12 and then 3.
    // Without this update the second step would be 15.
    _lastPointerX = e.Position.X;
    _lastPointerY = e.Position.Y;
    // Otherwise the next position fix could pull the view back from where the user dragged it.
    _gps.StopFollowing();
    MapCanvas->Invalidate();
    RedrawMap();
    e.Handled = true;
}

void MainPage::MapCanvas_PointerReleased(Platform::CanvasControl& sender, Platform::PointerRoutedEventArgs& e)
{
    _isDragging = false;
    sender.ReleasePointerCapture(e.Pointer);
    RedrawMap();
    e.Handled = true;
}

void MainPage::MapCanvas_PointerWheelChanged(Platform::CanvasControl&, Platform::PointerRoutedEventArgs& e)
{
    // A zero delta zooms out.
    const double delta = e.MouseWheelDelta > 0 ? 0.5 : -0.5;
    _viewport.ZoomAt(e.Position.X, e.Position.Y, delta);
    _gps.StopFollowing();
    RedrawMap();
    e.Handled = true;
}

void MainPage::MapCanvas_ManipulationDelta(Platform::CanvasControl&, Platform::ManipulationDeltaRoutedEventArgs& e)
{
    _viewport.Pan(e.Delta.Translation.X, e.Delta.Translation.Y);
    const float scale = e.Delta.Scale;
    // Tiny changes of scale are ignored, so a two-finger pan does not creep in zoom. A scale of
    // 1.0005 is dropped, while 0.5 zooms out by 1.5 levels.
    if (std::fabs(scale - 1.0f) > 0.001f) {
        // Doubling the fingers' distance zooms in by one and a half levels.
        _viewport.ZoomAt(e.Position.X, e.Position.Y, std::log(static_cast<double>(scale)) / std::log(2.0) * 1.5);
    }
    _gps.StopFollowing();
    MapCanvas->Invalidate();
    RedrawMap();
    e.Handled = true;
}

void MainPage::MapCanvas_SizeChanged(Platform::CanvasControl&, Platform::SizeChangedEventArgs& e)
{
    // The size comes first, because ZoomToSmallMap puts the fit off again while either side is
    // zero.
    _viewport.Width = e.NewSize.Width;
    _viewport.Height = e.NewSize.Height;
    if (_pendingMapFit) {
        // Copied because ZoomToSmallMap takes a reference and resets _pendingMapFit before it has
        // finished with the box.
        const Data::MapBounds box = *_pendingMapFit;
        ZoomToSmallMap(box);
    }
    RedrawMap();
}

void MainPage::BtnZoomIn_Click(Platform::Button&, Platform::RoutedEventArgs&)
{
    // Zooms about the centre, so a followed position stays followed.
    _viewport.ZoomAt(_viewport.Width * 0.5, _viewport.Height * 0.5, 1);
    RedrawMap();
}

void MainPage::BtnZoomOut_Click(Platform::Button&, Platform::RoutedEventArgs&)
{
    _viewport.ZoomAt(_viewport.Width * 0.5, _viewport.Height * 0.5, -1);
    RedrawMap();
}

} // namespace Kelvane
