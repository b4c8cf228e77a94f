#pragma once

#include "platform/canvas/CanvasGeometry.h"
#include "platform/canvas/CanvasRenderTarget.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace Kelvane::Platform::Testing {

using Points = std::vector<std::pair<float, float>>;

// One geometry of the given figures, each open or closed.
inline CanvasGeometry MakeGeometry(ICanvasResourceCreator& creator,
                                   std::initializer_list<std::pair<Points, CanvasFigureLoop>> figures)
{
    CanvasPathBuilder builder(creator);
    for (const auto& [points, loop] : figures) {
        builder.BeginFigure(points[0].first, points[0].second);
        for (std::size_t i = 1; i < points.size(); ++i) builder.AddLine(points[i].first, points[i].second);
        builder.EndFigure(loop);
    }
    return CanvasGeometry::CreatePath(builder);
}

// Pixels whose alpha is above 0, as a box; empty (Count 0) when there are none.
struct InkBox {
    int MinX = 1 << 30, MinY = 1 << 30, MaxX = -1, MaxY = -1, Count = 0;
};

inline InkBox FindInk(const CanvasRenderTarget& target)
{
    InkBox box;
    const std::vector<Color> pixels = target.GetPixelColors();
    for (int y = 0; y < target.Height(); ++y) {
        for (int x = 0; x < target.Width(); ++x) {
            if (pixels[static_cast<std::size_t>(y * target.Width() + x)].A == 0) continue;
            box.MinX = std::min(box.MinX, x);
            box.MaxX = std::max(box.MaxX, x);
            box.MinY = std::min(box.MinY, y);
            box.MaxY = std::max(box.MaxY, y);
            ++box.Count;
        }
    }
    return box;
}

} // namespace Kelvane::Platform::Testing
