#include "rendering/HaloText.h"

namespace Kelvane::Rendering {

void DrawWithHalo(Platform::CanvasDrawingSession& ds, std::string_view text, float x, float y,
                  Platform::Color textColor, Platform::Color haloColor, const Platform::CanvasTextFormat& format)
{
    ds.DrawText(text, x - 1, y, haloColor, format);
    ds.DrawText(text, x + 1, y, haloColor, format);
    ds.DrawText(text, x, y - 1, haloColor, format);
    ds.DrawText(text, x, y + 1, haloColor, format);
    ds.DrawText(text, x, y, textColor, format);
}

} // namespace Kelvane::Rendering
