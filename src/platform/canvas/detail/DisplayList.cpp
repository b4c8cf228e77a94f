#include "platform/canvas/detail/DisplayList.h"

#include "platform/canvas/detail/PictureState.h"
#include "platform/canvas/detail/GlyphLock.h"
#include "platform/canvas/detail/SolidPatterns.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Kelvane::Platform::Detail {

namespace {

// Coordinates this far outside the band are clipped before cairo sees them:
// its 24.8 fixed-point numbers overflow at about 8e6 device pixels.
constexpr double GuardReach = 1 << 20;

struct Rect {
    double MinX, MinY, MaxX, MaxY;

    bool Contains(const Bounds& box) const noexcept
    {
        return box.MinX >= MinX && box.MaxX <= MaxX && box.MinY >= MinY && box.MaxY <= MaxY;
    }
    bool Intersects(const Bounds& box) const noexcept
    {
        return box.Intersects(static_cast<float>(MinX), static_cast<float>(MinY), static_cast<float>(MaxX),
                              static_cast<float>(MaxY));
    }
    bool SegmentMayTouch(double x0, double y0, double x1, double y1) const noexcept
    {
        return std::max(x0, x1) >= MinX && std::min(x0, x1) <= MaxX && std::max(y0, y1) >= MinY &&
               std::min(y0, y1) <= MaxY;
    }
    Rect Grown(double by) const noexcept { return {MinX - by, MinY - by, MaxX + by, MaxY + by}; }
};

void EmitFigure(cairo_t* cr, const float* p, std::uint32_t count, bool close) noexcept
{
    cairo_move_to(cr, p[0], p[1]);
    for (std::uint32_t i = 1; i < count; ++i) cairo_line_to(cr, p[2 * i], p[2 * i + 1]);
    if (close) cairo_close_path(cr);
}

// Liang-Barsky: clips the segment to the rectangle; false when nothing is left.
bool ClipSegment(const Rect& r, double& x0, double& y0, double& x1, double& y1) noexcept
{
    double t0 = 0.0, t1 = 1.0;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - r.MinX, r.MaxX - x0, y0 - r.MinY, r.MaxY - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    const double ox = x0, oy = y0;
    x0 = ox + t0 * dx;
    y0 = oy + t0 * dy;
    x1 = ox + t1 * dx;
    y1 = oy + t1 * dy;
    return true;
}

// Strokes the segments that touch keep. Cut against the band's reach, a run
// may end wherever a dropped segment begins: that point lies farther from the
// band than any cap or join drawn around it can reach (the reach counts
// miters and square caps). Points beyond the guard rectangle are clipped to it.
void EmitStrokeRuns(cairo_t* cr, const float* p, std::uint32_t count, bool closed, const Rect& keep,
                    const Rect& guard) noexcept
{
    const std::uint32_t segments = closed ? count : count - 1;
    auto px = [&](std::uint32_t i) -> double { return p[2 * (i == count ? 0 : i)]; };
    auto py = [&](std::uint32_t i) -> double { return p[2 * (i == count ? 0 : i) + 1]; };
    auto kept = [&](std::uint32_t s) { return keep.SegmentMayTouch(px(s), py(s), px(s + 1), py(s + 1)); };

    // A closed figure is walked from just after a dropped segment, so that no
    // run is split at its first point.
    std::uint32_t start = 0;
    bool all = true;
    if (closed) {
        for (std::uint32_t s = 0; s < segments; ++s) {
            if (!kept(s)) {
                start = s + 1;
                all = false;
                break;
            }
        }
    }
    bool inRun = false;
    int moves = 0;
    for (std::uint32_t k = 0; k < segments; ++k) {
        const std::uint32_t s = (start + k) % segments;
        if (!kept(s)) {
            inRun = false;
            continue;
        }
        double x0 = px(s), y0 = py(s), x1 = px(s + 1), y1 = py(s + 1);
        const bool startInside = guard.MinX <= x0 && x0 <= guard.MaxX && guard.MinY <= y0 && y0 <= guard.MaxY;
        const bool endInside = guard.MinX <= x1 && x1 <= guard.MaxX && guard.MinY <= y1 && y1 <= guard.MaxY;
        if (!startInside || !endInside) {
            if (!ClipSegment(guard, x0, y0, x1, y1)) {
                inRun = false;
                continue;
            }
            if (!startInside) inRun = false;
        }
        if (!inRun) {
            cairo_move_to(cr, x0, y0);
            ++moves;
        }
        cairo_line_to(cr, x1, y1);
        inRun = endInside;
    }
    if (closed && all && moves == 1 && inRun) cairo_close_path(cr);
}

// Sutherland-Hodgman against a rectangle, one side at a time; inside the
// rectangle the winding of every point stays what it was. Keeps far points
// out of cairo's fixed-point range (the edges it cuts move by cairo's
// rounding, which only matters next to those far points).
void EmitClippedPolygon(cairo_t* cr, const float* p, std::uint32_t count, const Rect& clip) noexcept
{
    thread_local std::vector<double> a, b;
    a.assign(p, p + 2 * std::size_t{count});
    for (int side = 0; side < 4; ++side) {
        b.clear();
        const std::size_t n = a.size() / 2;
        auto inside = [&](double x, double y) {
            switch (side) {
            case 0: return x >= clip.MinX;
            case 1: return x <= clip.MaxX;
            case 2: return y >= clip.MinY;
            default: return y <= clip.MaxY;
            }
        };
        auto cross = [&](double x0, double y0, double x1, double y1) {
            const double edge = side == 0 ? clip.MinX : side == 1 ? clip.MaxX : side == 2 ? clip.MinY : clip.MaxY;
            if (side < 2) {
                const double t = (edge - x0) / (x1 - x0);
                b.push_back(edge);
                b.push_back(y0 + t * (y1 - y0));
            } else {
                const double t = (edge - y0) / (y1 - y0);
                b.push_back(x0 + t * (x1 - x0));
                b.push_back(edge);
            }
        };
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            const double x0 = a[2 * i], y0 = a[2 * i + 1], x1 = a[2 * j], y1 = a[2 * j + 1];
            const bool in0 = inside(x0, y0), in1 = inside(x1, y1);
            if (in0) {
                b.push_back(x0);
                b.push_back(y0);
                if (!in1) cross(x0, y0, x1, y1);
            } else if (in1) {
                cross(x0, y0, x1, y1);
            }
        }
        std::swap(a, b);
        if (a.size() < 6) return;
    }
    cairo_move_to(cr, a[0], a[1]);
    for (std::size_t i = 2; i < a.size(); i += 2) cairo_line_to(cr, a[i], a[i + 1]);
    cairo_close_path(cr);
}

// Emits a polygon with the edges that can reach the rectangle exactly as
// they are, and each run of edges that stays above, below, left or right of
// it replaced by the chord from the run's first point to its last. The chord
// stays in the same half-plane, so the winding of every point inside the
// rectangle is unchanged, and the edges cairo sees there are the original
// ones: a band draws the pixels the whole frame would.
void EmitCollapsedPolygon(cairo_t* cr, const float* p, std::uint32_t count, const Rect& clip) noexcept
{
    auto side = [&](std::uint32_t i) {
        const std::uint32_t j = i + 1 == count ? 0 : i + 1;
        const float x0 = p[2 * i], y0 = p[2 * i + 1], x1 = p[2 * j], y1 = p[2 * j + 1];
        if (y0 < clip.MinY && y1 < clip.MinY) return 1;
        if (y0 > clip.MaxY && y1 > clip.MaxY) return 2;
        if (x0 < clip.MinX && x1 < clip.MinX) return 3;
        if (x0 > clip.MaxX && x1 > clip.MaxX) return 4;
        return 0;
    };
    int previous = side(count - 1);
    bool first = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        const int next = side(i);
        if (next == 0 || next != previous) {
            if (first) cairo_move_to(cr, p[2 * i], p[2 * i + 1]);
            else cairo_line_to(cr, p[2 * i], p[2 * i + 1]);
            first = false;
        }
        previous = next;
    }
    if (!first) cairo_close_path(cr);
}

void ApplyStroke(cairo_t* cr, float width, const StrokeParams& style, const std::vector<float>& dashes) noexcept
{
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, style.Cap);
    cairo_set_line_join(cr, style.Join);
    cairo_set_miter_limit(cr, style.MiterLimit);
    if (style.DashCount == 0) {
        cairo_set_dash(cr, nullptr, 0, 0.0);
        return;
    }
    double scaled[16];
    const std::uint32_t n = std::min<std::uint32_t>(style.DashCount, 16);
    for (std::uint32_t i = 0; i < n; ++i) scaled[i] = static_cast<double>(dashes[style.FirstDash + i]) * width;
    cairo_set_dash(cr, scaled, static_cast<int>(n), 0.0);
}

} // namespace

void DisplayList::Reset() noexcept
{
    Commands.clear();
    Paths.clear();
    Texts.clear();
    Pictures.clear();
    Styles.clear();
    Dashes.clear();
    HasClear = false;
}

std::uint32_t DisplayList::AddStyle(const CanvasStrokeStyle& style)
{
    StrokeParams params;
    params.Join = style.LineJoin == CanvasLineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                  : style.LineJoin == CanvasLineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                            : CAIRO_LINE_JOIN_MITER;
    params.MiterLimit = std::isfinite(style.MiterLimit) && style.MiterLimit >= 1.0f ? style.MiterLimit : 10.0f;

    static constexpr float DashPattern[] = {2.0f, 2.0f};
    static constexpr float DotPattern[] = {0.0f, 2.0f};
    static constexpr float DashDotPattern[] = {2.0f, 2.0f, 0.0f, 2.0f};
    const float* dashes = nullptr;
    std::size_t dashCount = 0;
    if (!style.CustomDashStyle.empty()) {
        dashes = style.CustomDashStyle.data();
        dashCount = std::min<std::size_t>(style.CustomDashStyle.size(), 16);
    } else if (style.DashStyle == CanvasDashStyle::Dash) {
        dashes = DashPattern;
        dashCount = 2;
    } else if (style.DashStyle == CanvasDashStyle::Dot) {
        dashes = DotPattern;
        dashCount = 2;
    } else if (style.DashStyle == CanvasDashStyle::DashDot) {
        dashes = DashDotPattern;
        dashCount = 4;
    }
    // cairo refuses negative lengths and an all-zero pattern: draw those solid.
    double total = 0.0;
    for (std::size_t i = 0; i < dashCount; ++i) {
        if (!(dashes[i] >= 0.0f) || !std::isfinite(dashes[i])) {
            dashCount = 0;
            break;
        }
        total += dashes[i];
    }
    if (!(total > 0.0)) dashCount = 0;

    // cairo has one cap style for a stroke: dashed strokes take the dash cap
    // (their dash ends far outnumber the two line ends), solid ones the start cap.
    const CanvasCapStyle cap = dashCount > 0 ? style.DashCap : style.StartCap;
    params.Cap = cap == CanvasCapStyle::Round    ? CAIRO_LINE_CAP_ROUND
                 : cap == CanvasCapStyle::Square ? CAIRO_LINE_CAP_SQUARE
                                                 : CAIRO_LINE_CAP_BUTT;

    for (std::uint32_t i = 0; i < Styles.size(); ++i) {
        const StrokeParams& s = Styles[i];
        if (s.Cap == params.Cap && s.Join == params.Join && s.MiterLimit == params.MiterLimit &&
            s.DashCount == dashCount && std::equal(dashes, dashes + dashCount, Dashes.begin() + s.FirstDash)) {
            return i;
        }
    }
    params.FirstDash = static_cast<std::uint32_t>(Dashes.size());
    params.DashCount = static_cast<std::uint32_t>(dashCount);
    Dashes.insert(Dashes.end(), dashes, dashes + dashCount);
    Styles.push_back(params);
    return static_cast<std::uint32_t>(Styles.size() - 1);
}

void DisplayList::Replay(cairo_t* cr, double left, double top, double right, double bottom) const
{
    const Rect band{left - 1.0, top - 1.0, right + 1.0, bottom + 1.0};
    const Rect guard = band.Grown(GuardReach);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    // cairo's 4x4-sample rasteriser: twice as fast as its default, and at map
    // line widths it cannot be told apart. Text keeps its own grey antialiasing.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
    thread_local std::vector<cairo_glyph_t> glyphs;
    SolidPatterns& solids = SolidPatterns::OfThisThread();
    // Set again only when it changes: consecutive calls often share a colour.
    bool sourceKnown = false;
    Color source;
    const auto SetSource = [&](cairo_t* context, Color color) {
        if (sourceKnown && source == color) return;
        solids.Apply(context, color);
        source = color;
        sourceKnown = true;
    };

    for (const Command& c : Commands) {
        if (!band.Intersects(c.Box)) continue;
        switch (c.Kind) {
        case Op::Clear:
            cairo_save(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            SetSource(cr, c.Paint);
            cairo_paint(cr);
            cairo_restore(cr);
            sourceKnown = false;
            break;
        case Op::FillPath: {
            const PathData& path = *Paths[c.Index];
            bool any = false;
            for (const Figure& figure : path.Figures) {
                if (figure.Count < 3 || !band.Intersects(figure.Box)) continue;
                const float* p = path.Points.data() + 2 * std::size_t{figure.First};
                if (band.Contains(figure.Box)) EmitFigure(cr, p, figure.Count, true);
                else if (guard.Contains(figure.Box)) EmitCollapsedPolygon(cr, p, figure.Count, band);
                else EmitClippedPolygon(cr, p, figure.Count, guard);
                any = true;
            }
            if (!any) break;
            SetSource(cr, c.Paint);
            cairo_fill(cr);
            break;
        }
        case Op::StrokePath: {
            const PathData& path = *Paths[c.Index];
            const StrokeParams& style = Styles[c.Style];
            const Rect reach = band.Grown(StrokeMargin(c.Width, style));
            // Dashed figures are never cut: cairo must dash each from its start.
            const bool dashed = style.DashCount > 0;
            bool any = false;
            for (const Figure& figure : path.Figures) {
                if (figure.Count < 2 || !reach.Intersects(figure.Box)) continue;
                const float* p = path.Points.data() + 2 * std::size_t{figure.First};
                if (dashed ? guard.Contains(figure.Box) : reach.Contains(figure.Box)) {
                    EmitFigure(cr, p, figure.Count, figure.Closed);
                } else {
                    EmitStrokeRuns(cr, p, figure.Count, figure.Closed, dashed ? guard : reach, guard);
                }
                any = true;
            }
            if (!any) break;
            ApplyStroke(cr, c.Width, style, Dashes);
            SetSource(cr, c.Paint);
            cairo_stroke(cr);
            break;
        }
        case Op::FillCircle:
            cairo_new_sub_path(cr);
            cairo_arc(cr, c.X, c.Y, c.W, 0.0, 2.0 * std::numbers::pi);
            SetSource(cr, c.Paint);
            cairo_fill(cr);
            break;
        case Op::StrokeCircle:
            cairo_new_sub_path(cr);
            cairo_arc(cr, c.X, c.Y, c.W, 0.0, 2.0 * std::numbers::pi);
            cairo_close_path(cr); // a join where the arc meets itself, no caps
            cairo_set_line_width(cr, c.Width);
            cairo_set_dash(cr, nullptr, 0, 0.0);
            SetSource(cr, c.Paint);
            cairo_stroke(cr);
            break;
        case Op::FillRectangle:
            cairo_rectangle(cr, c.X, c.Y, c.W, c.H);
            SetSource(cr, c.Paint);
            cairo_fill(cr);
            break;
        case Op::Text: {
            const GlyphLayout& layout = *Texts[c.Index];
            SetSource(cr, c.Paint);
            for (const GlyphRun& run : layout.Runs) {
                glyphs.assign(layout.Glyphs.begin() + run.First, layout.Glyphs.begin() + run.First + run.Count);
                for (cairo_glyph_t& glyph : glyphs) {
                    glyph.x += c.X;
                    glyph.y += c.Y;
                }
                cairo_set_scaled_font(cr, run.Font);
                const GlyphLock::Guard guard;
                cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
            }
            break;
        }
        case Op::Picture: {
            const PictureState& picture = *Pictures[c.Index];
            sourceKnown = false;
            if (c.Style == 1) {
                picture.Composite(cr, c.X, c.Y, c.W);
                break;
            }
            // Too large to keep as pixels: its calls are drawn as they are.
            const double scale = c.W > 0.0f ? c.W : 1.0;
            cairo_save(cr);
            cairo_translate(cr, c.X, c.Y);
            cairo_scale(cr, scale, scale);
            picture.List().Replay(cr, (left - c.X) / scale, (top - c.Y) / scale, (right - c.X) / scale,
                                  (bottom - c.Y) / scale);
            cairo_restore(cr);
            break;
        }
        }
    }
}

} // namespace Kelvane::Platform::Detail
