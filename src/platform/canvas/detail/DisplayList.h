#pragma once

#include "platform/canvas/CanvasStrokeStyle.h"
#include "platform/canvas/Color.h"
#include "platform/canvas/detail/PathData.h"
#include "platform/canvas/detail/TextLayoutCache.h"

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Kelvane::Platform::Detail {

enum class Op : std::uint8_t { Clear, FillPath, StrokePath, FillCircle, StrokeCircle, FillRectangle, Text, Picture };

class PictureState;

// A stroke style as recorded: cairo's terms, dashes still in stroke widths.
struct StrokeParams {
    cairo_line_cap_t Cap = CAIRO_LINE_CAP_BUTT;
    cairo_line_join_t Join = CAIRO_LINE_JOIN_MITER;
    float MiterLimit = 10.0f;
    std::uint32_t FirstDash = 0;
    std::uint32_t DashCount = 0;
};

struct Command {
    Op Kind = Op::Clear;
    Color Paint;
    std::uint32_t Index = 0; // path, text or picture, by kind
    std::uint32_t Style = 0; // stroke style of StrokePath; of Picture, 1 when its pixels are prepared
    float Width = 0.0f;      // stroke width
    float X = 0.0f, Y = 0.0f, W = 0.0f, H = 0.0f; // circle: centre and radius in W; text: origin;
                                                  // picture: origin and scale in W (0: unscaled)
    Bounds Box;              // everything the command may touch
};

// How far a stroke of this width and style may reach beyond its path.
inline float StrokeMargin(float width, const StrokeParams& style) noexcept
{
    float reach = style.Cap == CAIRO_LINE_CAP_SQUARE ? 1.5f : 1.0f; // covers sqrt(2) at square corners
    if (style.Join == CAIRO_LINE_JOIN_MITER && style.MiterLimit > reach) reach = style.MiterLimit;
    return width * 0.5f * reach + 1.0f;
}

// One frame's drawing calls, replayed band by band. Kept between frames with
// its capacity.
class DisplayList {
public:
    std::vector<Command> Commands;
    std::vector<PathRef> Paths;
    std::vector<std::shared_ptr<const GlyphLayout>> Texts;
    std::vector<std::shared_ptr<PictureState>> Pictures;
    std::vector<StrokeParams> Styles;
    std::vector<float> Dashes;
    bool HasClear = false;

    void Reset() noexcept;
    // Index of the recorded style equal to this one, adding it when new.
    std::uint32_t AddStyle(const CanvasStrokeStyle& style);

    // Draws the commands that touch the box [left, right) x [top, bottom)
    // of user space into cr, which is clipped to that box.
    void Replay(cairo_t* cr, double left, double top, double right, double bottom) const;
};

} // namespace Kelvane::Platform::Detail
