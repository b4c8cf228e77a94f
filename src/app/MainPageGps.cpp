// GPS, compass and the position marker. The page calls these from the start;
// the location and heading sources come with their own work, so until then
// there is no fix, no marker and nothing to indicate.
#include "app/MainPage.h"

namespace Kelvane {

void MainPage::StartGps()
{
    // No location source yet: the marker stays absent (_gpsLat NaN).
}

void MainPage::UpdateGpsIndicator()
{
}

void MainPage::BtnGps_Click(Platform::Button&, Platform::RoutedEventArgs&)
{
}

void MainPage::DrawGpsMarker(Platform::CanvasDrawingSession&, Platform::ICanvasResourceCreator&,
                             const Rendering::MapViewport&, const Rendering::MapTheme&, double, double, double, double)
{
    // Drawn only where a fix exists, and there is none yet.
}

} // namespace Kelvane
