#include "platform/canvas/detail/BandBalance.h"

#include "platform/canvas/detail/DisplayList.h"
#include "platform/canvas/detail/PictureState.h"

#include <algorithm>
#include <cmath>

namespace Kelvane::Platform::Detail {

namespace {

// Costs in microseconds, fitted to cairo's times for the calls of map frames
// at zoom 12 to 18: by the figure, its points and the rows it spans (for
// strokes also by their width); labels by the glyph; paints by the pixel.
constexpr double StrokeFigure = 0.37;
constexpr double StrokePoint = 0.35;
constexpr double StrokeRow = 0.057;
constexpr double StrokeRowPerWidth = 0.013;
constexpr double DashedCall = 11;
constexpr double DashedFigure = 0.72;
constexpr double DashedPoint = 0.14;
constexpr double DashedRow = 0.12;
constexpr double FillCall = 0.7;
constexpr double FillPoint = 0.09;
constexpr double FillRow = 0.14;
constexpr double TextCall = 1.1;
constexpr double Glyph = 0.07;
constexpr double CircleCall = 2.2;
constexpr double Pixel = 0.00007;

} // namespace

void BandBalance::Spread(double top, double bottom, double cost) noexcept
{
    const double height = _height;
    if (!(cost > 0) || !(bottom >= 0) || !(top < height)) return;
    // Cell resolution is all the split uses.
    const std::size_t cells = _change.size() - 1;
    const auto first = static_cast<std::size_t>(std::max(top, 0.0) / RowsPerCell);
    const std::size_t last = std::clamp(static_cast<std::size_t>(std::ceil(std::min(bottom, height) / RowsPerCell)),
                                        first + 1, cells);
    if (first >= last) return;
    const double perCell = cost / static_cast<double>(last - first);
    _change[first] += perCell;
    _change[last] -= perCell;
}

const std::vector<BandBalance::Band>& BandBalance::Split(const DisplayList& list, int pixelHeight, double scale,
                                                          int bands)
{
    const int cells = std::max((pixelHeight + RowsPerCell - 1) / RowsPerCell, 1);
    bands = std::clamp(bands, 1, cells);
    _height = pixelHeight;
    _change.assign(static_cast<std::size_t>(cells) + 1, 0.0);

    const double height = pixelHeight;
    const auto rowsOf = [&](double top, double bottom) {
        return std::max(std::min(bottom, height) - std::max(top, 0.0), 0.0);
    };
    for (const Command& c : list.Commands) {
        const double top = c.Box.MinY * scale, bottom = c.Box.MaxY * scale;
        switch (c.Kind) {
        case Op::FillPath:
        case Op::StrokePath: {
            const PathData& path = *list.Paths[c.Index];
            const bool stroke = c.Kind == Op::StrokePath;
            const bool dashed = stroke && list.Styles[c.Style].DashCount > 0;
            const double width = c.Width * scale;
            const double perFigure = dashed ? DashedFigure : stroke ? StrokeFigure : 0.0;
            const double perPoint = dashed ? DashedPoint : stroke ? StrokePoint : FillPoint;
            const double perRow = dashed ? DashedRow : stroke ? StrokeRow + StrokeRowPerWidth * width : FillRow;
            const double reach = stroke ? width * 0.5 : 0.0;
            Spread(top, bottom, dashed ? DashedCall : stroke ? 0.0 : FillCall);
            for (const Figure& figure : path.Figures) {
                if (figure.Box.MinX > figure.Box.MaxX) continue;
                const double figureTop = figure.Box.MinY * scale - reach;
                const double figureBottom = figure.Box.MaxY * scale + reach;
                Spread(figureTop, figureBottom,
                       perFigure + perPoint * figure.Count + perRow * rowsOf(figureTop, figureBottom));
            }
            break;
        }
        case Op::Text:
            Spread(top, bottom, TextCall + Glyph * static_cast<double>(list.Texts[c.Index]->Glyphs.size()));
            break;
        case Op::FillCircle:
        case Op::StrokeCircle:
        case Op::FillRectangle:
            Spread(top, bottom, CircleCall);
            break;
        case Op::Clear:
        case Op::Picture: {
            const double width = c.Kind == Op::Clear ? 32767.0 : (c.Box.MaxX - c.Box.MinX) * scale;
            Spread(top, bottom, Pixel * rowsOf(top, bottom) * std::min(width, 32767.0));
            break;
        }
        }
    }

    _cumulative.resize(static_cast<std::size_t>(cells) + 1);
    _cumulative[0] = 0;
    double perCell = 0;
    for (int c = 0; c < cells; ++c) {
        const auto cell = static_cast<std::size_t>(c);
        perCell += _change[cell];
        _cumulative[cell + 1] = _cumulative[cell] + std::max(perCell, 0.0);
    }
    const double total = _cumulative.back();
    _bands.clear();
    int top = 0;
    for (int b = 0; b < bands; ++b) {
        int end = cells;
        if (b + 1 < bands) {
            if (total > 0) {
                // The first cell edge at or past this band's share of the work,
                // leaving each later band one cell at least.
                const double share = total * (b + 1) / bands;
                const auto at = std::lower_bound(_cumulative.begin() + top + 1, _cumulative.end(), share);
                end = static_cast<int>(at - _cumulative.begin());
            } else {
                end = static_cast<int>(static_cast<long long>(cells) * (b + 1) / bands);
            }
            end = std::clamp(end, top + 1, cells - (bands - b - 1));
        }
        _bands.push_back({top * RowsPerCell, std::min(end * RowsPerCell, pixelHeight)});
        top = end;
    }
    const auto cost = [&](const Band& band) {
        return _cumulative[static_cast<std::size_t>((band.Bottom + RowsPerCell - 1) / RowsPerCell)] -
               _cumulative[static_cast<std::size_t>(band.Top / RowsPerCell)];
    };
    std::stable_sort(_bands.begin(), _bands.end(), [&](const Band& a, const Band& b) { return cost(a) > cost(b); });
    return _bands;
}

} // namespace Kelvane::Platform::Detail
