#pragma once

#include "platform/canvas/CanvasDrawingSession.h"
#include "platform/canvas/ICanvasResourceCreator.h"
#include "rendering/MapTheme.h"
#include "rendering/MapViewport.h"

namespace Kelvane {

// The position marker as GPS has it now: where the dot stands, how far the
// fix may be off (metres, 0 when unknown) and where the cone points
// (degrees clockwise from north, NaN for no cone).
struct GpsMarker {
    double Lat = 0;
    double Lon = 0;
    double Accuracy = 0;
    double Heading = 0;

    // The accuracy circle, the heading cone and the dot, in the theme's colours.
    void Draw(Platform::CanvasDrawingSession& ds, Platform::ICanvasResourceCreator& creator,
              const Rendering::MapViewport& viewport, const Rendering::MapTheme& theme) const;
};

} // namespace Kelvane
