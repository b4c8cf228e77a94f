#pragma once

#include "platform/canvas/ICanvasResourceCreator.h"
#include "platform/canvas/detail/PathData.h"

#include <cstddef>

namespace Kelvane::Platform {

enum class CanvasFigureLoop { Open, Closed };

// Collects figures of straight lines for CanvasGeometry::CreatePath. The
// geometry fills with the even-odd (alternate) rule over all its figures.
// Misuse (a line outside a figure, a figure begun twice, a path taken while a
// figure is open) throws std::logic_error.
class CanvasPathBuilder {
public:
    explicit CanvasPathBuilder(ICanvasResourceCreator& resourceCreator);
    CanvasPathBuilder(const CanvasPathBuilder&) = delete;
    CanvasPathBuilder& operator=(const CanvasPathBuilder&) = delete;
    CanvasPathBuilder(CanvasPathBuilder&&) noexcept = default;
    CanvasPathBuilder& operator=(CanvasPathBuilder&&) noexcept = default;

    void BeginFigure(float x, float y);
    void AddLine(float x, float y);
    // Appends `count` lines to the open figure and returns where their end
    // points go, as x0, y0, x1, y1, ...: the caller writes all 2 * count
    // coordinates before the next call. For figures of many points, which it
    // appends without a check per point.
    float* AddLines(std::size_t count);
    void EndFigure(CanvasFigureLoop figureLoop);

private:
    friend class CanvasGeometry;
    Detail::PathRef TakePath();

    Detail::PathRef _path;
    bool _inFigure = false;
};

} // namespace Kelvane::Platform
