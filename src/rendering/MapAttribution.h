#pragma once

#include "platform/canvas/CanvasDrawingSession.h"
#include "rendering/MapTheme.h"

#include <string_view>

namespace Kelvane::Rendering {

// The credit the licence of the map data asks for wherever the map is shown.
class MapAttribution {
public:
    static constexpr std::string_view Text = "© OpenStreetMap contributors";
    static constexpr float FontSize = 11.0f;
    // From the canvas's left and bottom edges to the text.
    static constexpr float Margin = 6.0f;

    // Draws Text small in the bottom-left corner of a canvas of the given
    // size, in the theme's secondary text colour over its halo colour: the
    // bottom right belongs to the zoom buttons.
    static void Draw(Platform::CanvasDrawingSession& ds, const MapTheme& theme, float width, float height);
};

} // namespace Kelvane::Rendering
