#include "rendering/MapAttribution.h"

#include "platform/canvas/CanvasTextFormat.h"
#include "rendering/HaloText.h"

namespace Kelvane::Rendering {

void MapAttribution::Draw(Platform::CanvasDrawingSession& ds, const MapTheme& theme, float width, float height)
{
    if (width <= 0 || height <= 0) return;
    Platform::CanvasTextFormat format;
    format.FontSize = FontSize;
    format.HorizontalAlignment = Platform::CanvasHorizontalAlignment::Left;
    format.VerticalAlignment = Platform::CanvasVerticalAlignment::Bottom;
    DrawWithHalo(ds, Text, Margin, height - Margin, theme.SecondaryTextColor, theme.HaloColor, format);
}

} // namespace Kelvane::Rendering
