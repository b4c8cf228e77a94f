/*
 * Fits the box to the available width first, falls back to the height when the result is too tall,
 * and centres it between the margins.
 */
#include "basemap/GeoToCanvas.h"

namespace Kelvane::Basemap {

GeoToCanvas GeoToCanvas::FromPickerFit(const Data::MapBounds& box, float width, float height) noexcept
{
    const float availW = width - 2 * Margin;
    const float availH = height - 2 * Margin;
    const double latSpan = box.MaxLat - box.MinLat;
    const double lonSpan = box.MaxLon - box.MinLon;
    const auto aspect = static_cast<float>(latSpan / lonSpan);
    float drawW = availW;
    float drawH = aspect * availW;
    // A 10 by 10 degree box on a 232 x 132 canvas has 200 x 100 available: a height of 200 exceeds
    // 100, so both sides become 100 and OffsetX is 66.
    if (drawH > availH) {
        drawH = availH;
        drawW = availH / aspect;
    }
    GeoToCanvas fit;
    fit.OffsetX = Margin + (availW - drawW) * 0.5f;
    fit.MinLon = box.MinLon;
    fit.LonSpan = lonSpan;
    fit.DrawWidth = drawW;
    fit.OffsetY = Margin + (availH - drawH) * 0.5f;
    fit.MaxLat = box.MaxLat;
    fit.LatSpan = latSpan;
    fit.DrawHeight = drawH;
    return fit;
}

} // namespace Kelvane::Basemap
