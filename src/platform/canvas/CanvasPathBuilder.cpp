#include "platform/canvas/CanvasPathBuilder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Kelvane::Platform {

CanvasPathBuilder::CanvasPathBuilder(ICanvasResourceCreator&) {}

void CanvasPathBuilder::BeginFigure(float x, float y)
{
    if (_inFigure) throw std::logic_error("BeginFigure while a figure is open");
    if (!_path) _path = Detail::PathRef(Detail::PathData::Acquire());
    const auto first = static_cast<std::uint32_t>(_path->Points.size() / 2);
    _path->Points.push_back(x);
    _path->Points.push_back(y);
    _path->Figures.push_back(Detail::Figure{first, 0, false, {}});
    _inFigure = true;
}

void CanvasPathBuilder::AddLine(float x, float y)
{
    if (!_inFigure) throw std::logic_error("AddLine outside a figure");
    _path->Points.push_back(x);
    _path->Points.push_back(y);
}

float* CanvasPathBuilder::AddLines(std::size_t count)
{
    if (!_inFigure) throw std::logic_error("AddLines outside a figure");
    std::vector<float>& points = _path->Points;
    const std::size_t at = points.size();
    points.resize(at + 2 * count);
    return points.data() + at;
}

void CanvasPathBuilder::EndFigure(CanvasFigureLoop figureLoop)
{
    if (!_inFigure) throw std::logic_error("EndFigure without a figure");
    _inFigure = false;
    Detail::PathData& path = *_path;
    Detail::Figure& figure = path.Figures.back();
    figure.Count = static_cast<std::uint32_t>(path.Points.size() / 2) - figure.First;
    figure.Closed = figureLoop == CanvasFigureLoop::Closed;

    const float* p = path.Points.data() + 2 * std::size_t{figure.First};
    float minX = p[0], maxX = p[0], minY = p[1], maxY = p[1];
    bool finite = true;
    for (std::uint32_t i = 0; i < figure.Count; ++i) {
        const float x = p[2 * i], y = p[2 * i + 1];
        finite = finite && std::isfinite(x) && std::isfinite(y);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (!finite) {
        // An empty box: the figure is never drawn and leaves the path's box alone.
        figure.Box = {1.0f, 1.0f, 0.0f, 0.0f};
        return;
    }
    figure.Box = {minX, minY, maxX, maxY};
    if (path.Box.MinX > path.Box.MaxX) {
        path.Box = figure.Box;
    } else {
        path.Box = {std::min(path.Box.MinX, minX), std::min(path.Box.MinY, minY), std::max(path.Box.MaxX, maxX),
                    std::max(path.Box.MaxY, maxY)};
    }
}

Detail::PathRef CanvasPathBuilder::TakePath()
{
    if (_inFigure) throw std::logic_error("CreatePath while a figure is open");
    Detail::PathRef path = std::move(_path);
    _path = Detail::PathRef();
    if (!path) path = Detail::PathRef(Detail::PathData::Acquire());
    return path;
}

} // namespace Kelvane::Platform
