/*
 * Turns projected rings into simplified closed canvas figures and paints them with the colours of
 * the frame. AddShape fills _mapped with one ring and calls MakeFigure, which marks the points to
 * keep and builds the path from them; Draw then reuses the finished geometries without projecting
 * again.
 */
#include "basemap/RegionPickerLayer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Kelvane::Basemap {

using Rendering::ScreenPoint;

namespace {

// Squared distance of p from the segment a-b.
float SquaredDistance(ScreenPoint p, ScreenPoint a, ScreenPoint b) noexcept
{
    const float dx = b.X - a.X;
    const float dy = b.Y - a.Y;
    const float length = dx * dx + dy * dy;
    float t = 0;
    // t is the place of the nearest point along the segment, clamped so that it stays between the
    // ends. When a and b coincide, t stays 0 and the result is the distance to a.
    if (length > 0) t = std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / length, 0.0f, 1.0f);
    const float ex = a.X + t * dx - p.X;
    const float ey = a.Y + t * dy - p.Y;
    return ex * ex + ey * ey;
}

} // namespace

// Needs _mapped filled and not empty, which AddShape ensures by skipping rings of fewer than 3
// points. The spans still to be split wait on _spans instead of in recursive calls, so a long ring
// does not deepen the call stack.
Platform::CanvasGeometry RegionPickerLayer::MakeFigure(Platform::ICanvasResourceCreator& resourceCreator)
{
    const std::size_t count = _mapped.size();
    _keep.assign(count, 0);
    _keep.front() = 1;
    _keep.back() = 1;
    _spans.clear();
    if (count > 2) _spans.emplace_back(0, count - 1);
    // Squares are compared, which saves the roots: for (0,0), (1,0.1), (2,0) the middle point's
    // 0.01 is within 0.0625 and it is dropped.
    const float limit = Tolerance * Tolerance;
    while (!_spans.empty()) {
        const auto [first, last] = _spans.back();
        _spans.pop_back();
        float farthest = -1;
        std::size_t index = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            const float d = SquaredDistance(_mapped[i], _mapped[first], _mapped[last]);
            if (d > farthest) {
                farthest = d;
                index = i;
            }
        }
        // A NaN distance keeps the point, so that the drawing layer sees it and drops the figure.
        if (!(farthest <= limit) && index != first) {
            _keep[index] = 1;
            // Neighbouring points have nothing between them to test, so such a span is not pushed.
            if (index - first > 1) _spans.emplace_back(first, index);
            if (last - index > 1) _spans.emplace_back(index, last);
        }
    }
    Platform::CanvasPathBuilder builder(resourceCreator);
    builder.BeginFigure(_mapped.front().X, _mapped.front().Y);
    for (std::size_t i = 1; i < count; ++i) {
        if (_keep[i]) builder.AddLine(_mapped[i].X, _mapped[i].Y);
    }
    builder.EndFigure(Platform::CanvasFigureLoop::Closed);
    return Platform::CanvasGeometry::CreatePath(builder);
}

void RegionPickerLayer::Draw(Platform::CanvasDrawingSession& drawingSession,
                             std::span<const Platform::Color> fills) const
{
    // Checked before any drawing, because fills is indexed by shape below.
    if (fills.size() != _shapes.size()) throw std::invalid_argument("One fill colour per shape is needed");
    for (std::size_t i = 0; i < _shapes.size(); ++i) {
        for (const Platform::CanvasGeometry& ring : _shapes[i].Rings) {
            drawingSession.FillGeometry(ring, fills[i]);
            drawingSession.DrawGeometry(ring, RegionPicker::OutlineColor, RegionPicker::OutlineWidth);
        }
    }
}

} // namespace Kelvane::Basemap
