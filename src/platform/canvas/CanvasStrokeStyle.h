#pragma once

#include <vector>

namespace Kelvane::Platform {

enum class CanvasCapStyle { Flat, Square, Round };
enum class CanvasLineJoin { Miter, Bevel, Round };
enum class CanvasDashStyle { Solid, Dash, Dot, DashDot };

// How a stroke is drawn. A drawing call takes a copy of the style, so a style
// can be changed between calls. Dash lengths are in units of the stroke width;
// a non-empty CustomDashStyle (dash, gap, dash, gap...) replaces DashStyle.
// The rasteriser has one cap style per stroke: a dashed stroke uses DashCap
// for its dash ends and its two line ends alike, a solid one StartCap (EndCap
// is kept for the drawing code's sake).
struct CanvasStrokeStyle {
    CanvasCapStyle StartCap = CanvasCapStyle::Flat;
    CanvasCapStyle EndCap = CanvasCapStyle::Flat;
    CanvasCapStyle DashCap = CanvasCapStyle::Square;
    CanvasLineJoin LineJoin = CanvasLineJoin::Miter;
    CanvasDashStyle DashStyle = CanvasDashStyle::Solid;
    std::vector<float> CustomDashStyle;
    float MiterLimit = 10.0f;
};

} // namespace Kelvane::Platform
