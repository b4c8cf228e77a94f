// The geometry layers of a frame: areas, water, buildings, casings, roads, paths.
#include "rendering/MapRenderer.h"

#include "platform/canvas/CanvasGeometry.h"
#include "platform/canvas/CanvasPathBuilder.h"

#include <algorithm>
#include <cmath>

namespace Kelvane::Rendering {

using Pbf::OsmElementType;
using Platform::CanvasDrawingSession;
using Platform::CanvasFigureLoop;
using Platform::CanvasGeometry;
using Platform::CanvasPathBuilder;
using Platform::Color;
using Platform::ICanvasResourceCreator;

namespace {

float ScaleByZoom(float base, double zoom) noexcept
{
    if (zoom >= 16) return base * 2.5f;
    if (zoom >= 14) return base * 1.8f;
    if (zoom >= 12) return base * 1.2f;
    if (zoom >= 10) return base * 0.8f;
    return std::max(base * 0.5f, 1.0f);
}

} // namespace

float MapRenderer::GetRoadWidth(std::string_view highway, double zoom) noexcept
{
    float base = 1;
    if (highway == "motorway" || highway == "motorway_link") base = 4;
    else if (highway == "trunk" || highway == "trunk_link") base = 3.5f;
    else if (highway == "primary" || highway == "primary_link") base = 3;
    else if (highway == "secondary" || highway == "secondary_link") base = 2.5f;
    else if (highway == "tertiary" || highway == "tertiary_link") base = 2;
    else if (highway == "residential" || highway == "unclassified" || highway == "living_street" ||
             highway == "pedestrian")
        base = 1.5f;
    else if (highway == "service") base = 1;
    else if (highway == "footway" || highway == "path" || highway == "cycleway") {
        if (zoom < 14) return -1;
        base = 0.8f;
    } else if (highway == "track") {
        if (zoom < 13) return -1;
        base = 0.6f;
    }
    return ScaleByZoom(base, zoom);
}

float MapRenderer::GetWaterwayWidth(std::string_view waterway, double zoom) noexcept
{
    float base = 1;
    if (waterway == "river") base = 3;
    else if (waterway == "canal") base = 2.5f;
    else if (waterway == "stream" || waterway == "brook") {
        if (zoom < 14) return -1;
        base = 1.5f;
    } else if (waterway == "ditch" || waterway == "drain") {
        if (zoom < 14) return -1;
        base = 0.8f;
    }
    return ScaleByZoom(base, zoom);
}

bool MapRenderer::IsWaterwayLine(std::string_view value) noexcept
{
    return value == "river" || value == "stream" || value == "canal" || value == "ditch" || value == "drain" ||
           value == "brook";
}

void MapRenderer::EnsureStrokeStyles()
{
    if (SolidStroke) return;
    Platform::CanvasStrokeStyle solid;
    solid.StartCap = Platform::CanvasCapStyle::Round;
    solid.EndCap = Platform::CanvasCapStyle::Round;
    solid.LineJoin = Platform::CanvasLineJoin::Round;
    Platform::CanvasStrokeStyle dashed = solid;
    dashed.DashStyle = Platform::CanvasDashStyle::Dash;
    dashed.CustomDashStyle = {2, 4};
    SolidStroke = std::move(solid);
    DashedStroke = std::move(dashed);
}

void MapRenderer::Draw(CanvasDrawingSession& ds, ICanvasResourceCreator& creator)
{
    if (!Ways || Ways->empty()) {
        _geometryLayer.reset();
        return;
    }
    EnsureStrokeStyles();
    _frameScale = std::exp2(Viewport.Zoom - CacheZoom);
    _frameOriginX = Viewport.Width * 0.5 - Viewport.LonToPixelX(Viewport.CenterLon);
    _frameOriginY = Viewport.Height * 0.5 - Viewport.LatToPixelY(Viewport.CenterLat);
    OriginX = static_cast<float>(_frameOriginX);
    OriginY = static_cast<float>(_frameOriginY);
    LabelGridCols = static_cast<int>(std::floor(Viewport.Width / LabelCellSize)) + 1;
    LabelGridRows = static_cast<int>(std::floor(Viewport.Height / LabelCellSize)) + 1;
    LabelGrid.assign(static_cast<std::size_t>(LabelGridCols) * static_cast<std::size_t>(LabelGridRows), false);

    if (!DrawGeometryLayer(ds)) DrawGeometry(ds, creator, Viewport.Zoom);
    const double zoom = Viewport.Zoom;
    if (zoom >= 17) DrawBuildingLabels(ds);
    if (Places && zoom >= 6) DrawPlaceLabels(ds);
    if (Pois && zoom >= 17) DrawPois(ds);
}

void MapRenderer::DrawGeometry(CanvasDrawingSession& ds, ICanvasResourceCreator& creator, double zoom)
{
    EnsureDrawGroups(zoom);
    // The figures of each piece are placed on the threads that render
    // flushes, idle while a frame is recorded; the calls then go in order.
    _pieceGeometries.resize(_drawPieces.size());
    const auto tasks = static_cast<int>(_pieceTasks.size());
    const bool parallel = _drawPoints >= ParallelPoints ||
                          (_drawPoints >= ParallelLargePiecesPoints &&
                           _drawPoints >= LargePiecePoints * _drawPieces.size());
    const int threads = parallel ? ds.ThreadCount() : 1;
    CanvasDrawingSession::RunOnRenderThreads(threads, tasks, [&](int task) {
        const auto [firstPiece, endPiece] = _pieceTasks[static_cast<std::size_t>(task)];
        for (std::size_t index = firstPiece; index < endPiece; ++index) {
            const DrawPiece& piece = _drawPieces[index];
            const DrawGroup& group = _drawGroups[piece.Group];
            CanvasPathBuilder builder(creator);
            for (std::size_t i = piece.First; i < piece.End; ++i) {
                const CachedWay& way = *group.Ways[i];
                const bool closed = group.What == DrawGroup::Kind::Buildings ||
                                    (group.What == DrawGroup::Kind::Areas && way.IsClosed);
                AddFigure(builder, way, closed ? CanvasFigureLoop::Closed : CanvasFigureLoop::Open);
            }
            _pieceGeometries[index] = CanvasGeometry::CreatePath(builder);
        }
    });
    const bool outlined = zoom >= 15;
    for (std::size_t index = 0; index < _drawPieces.size(); ++index) {
        const DrawGroup& group = _drawGroups[_drawPieces[index].Group];
        const CanvasGeometry& geometry = *_pieceGeometries[index];
        switch (group.What) {
        case DrawGroup::Kind::Areas:
            ds.FillGeometry(geometry, group.Colour);
            break;
        case DrawGroup::Kind::Lines:
            ds.DrawGeometry(geometry, group.Colour, group.Width, *SolidStroke);
            break;
        case DrawGroup::Kind::DashedLines:
            ds.DrawGeometry(geometry, group.Colour, group.Width, *DashedStroke);
            break;
        case DrawGroup::Kind::Buildings:
            ds.FillGeometry(geometry, Theme->BuildingFill);
            if (outlined) ds.DrawGeometry(geometry, Theme->BuildingOutline, 0.8f);
            break;
        }
    }
    // The session holds what it recorded; the pieces keep their room for the next frame.
    for (std::optional<CanvasGeometry>& geometry : _pieceGeometries) geometry.reset();
}

void MapRenderer::EnsureDrawGroups(double zoom)
{
    // Lists filled by hand, with no refresh yet, may change in place between
    // frames: they are grouped anew each time.
    const DrawGroupsKey key{_cacheGeneration, Ways->data(), Ways->size(), Theme, zoom};
    if (_cacheGeneration != 0 && key == _drawGroupsKey) return;
    _drawGroups.clear();
    _drawGroupsKey = {};

    const MapTheme& theme = *Theme;
    const auto anyWay = [](const CachedWay&) { return true; };
    const auto isWaterArea = [](const CachedWay& way) { return !IsWaterwayLine(way.Subtype); };
    const auto areaColorOf = [&](const CachedWay& way) { return theme.GetAreaColor(way.Subtype); };
    const auto waterColorOf = [&](const CachedWay&) { return theme.WaterColor; };
    const auto waterwayWidthOf = [&](const CachedWay& way) { return GetWaterwayWidth(way.Subtype, zoom); };
    const auto roadColorOf = [&](const CachedWay& way) { return theme.GetRoadColor(way.Subtype); };
    const auto roadWidthOf = [&](const CachedWay& way) { return GetRoadWidth(way.Subtype, zoom); };
    const auto casingColorOf = [&](const CachedWay& way) { return theme.GetCasingColor(way.Subtype); };
    const auto casingWidthOf = [&](const CachedWay& way) {
        const float width = GetRoadWidth(way.Subtype, zoom);
        return width >= 2 ? width + 2 : -1.0f;
    };

    GroupAreas(OsmElementType::Park, areaColorOf, anyWay);
    GroupAreas(OsmElementType::Water, waterColorOf, isWaterArea);
    GroupWays(OsmElementType::Water, waterColorOf, waterwayWidthOf, std::nullopt);
    if (zoom >= 10) {
        DrawGroup& buildings = _drawGroups.emplace_back(DrawGroup{DrawGroup::Kind::Buildings, 0, {}, 0, {}});
        for (const CachedWay& way : *Ways)
            if (way.Type == OsmElementType::Building && way.Xs.size() >= 3 && way.IsClosed)
                buildings.Ways.push_back(&way);
    }
    if (zoom >= 13) GroupWays(OsmElementType::Road, casingColorOf, casingWidthOf, false);
    GroupWays(OsmElementType::Road, roadColorOf, roadWidthOf, false);
    GroupWays(OsmElementType::Road, roadColorOf, roadWidthOf, true);

    // A geometry per batch of at most BatchSize ways; each building is filled
    // and outlined on its own, so that overlapping ones stay apart.
    _drawPieces.clear();
    std::vector<std::size_t> points;
    for (std::size_t g = 0; g < _drawGroups.size(); ++g) {
        const DrawGroup& group = _drawGroups[g];
        const std::size_t batch = group.What == DrawGroup::Kind::Buildings ? 1 : BatchSize;
        for (std::size_t first = 0; first < group.Ways.size(); first += batch) {
            const std::size_t end = std::min(first + batch, group.Ways.size());
            _drawPieces.push_back(DrawPiece{g, first, end});
            std::size_t count = 0;
            for (std::size_t i = first; i < end; ++i) count += group.Ways[i]->Xs.size();
            points.push_back(count);
        }
    }
    // Consecutive pieces make one task of about TaskPoints points (buildings
    // come one a piece), and tasks are handed out largest first, so that no
    // large one is left for last.
    constexpr std::size_t TaskPoints = 2000;
    _drawPoints = 0;
    for (const std::size_t count : points) _drawPoints += count;
    _pieceTasks.clear();
    std::vector<std::size_t> taskPoints;
    for (std::size_t index = 0; index < _drawPieces.size(); ++index) {
        if (_pieceTasks.empty() || taskPoints.back() >= TaskPoints) {
            _pieceTasks.emplace_back(index, index);
            taskPoints.push_back(0);
        }
        _pieceTasks.back().second = index + 1;
        taskPoints.back() += points[index];
    }
    std::vector<std::size_t> order(_pieceTasks.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return taskPoints[a] > taskPoints[b]; });
    std::vector<std::pair<std::size_t, std::size_t>> sorted(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) sorted[i] = _pieceTasks[order[i]];
    _pieceTasks = std::move(sorted);
    _drawGroupsKey = key;
}

MapRenderer::DrawGroup& MapRenderer::GroupFor(std::size_t layerStart, DrawGroup::Kind kind, std::uint64_t key,
                                              Color colour, float width)
{
    for (std::size_t i = layerStart; i < _drawGroups.size(); ++i)
        if (_drawGroups[i].Key == key) return _drawGroups[i];
    return _drawGroups.emplace_back(DrawGroup{kind, key, colour, width, {}});
}

bool MapRenderer::DrawGeometryLayer(CanvasDrawingSession& ds)
{
    if (MaxLayerPixels <= 0) return false;
    LayerKey key{{_cacheGeneration, Ways->data(), Ways->size(), Theme, Viewport.Zoom}, Viewport.Width,
                 Viewport.Height};
    // Off the cache's zoom a refresh is on its way: until it lands, frames
    // show the picture they have, scaled, or one made at the cache's zoom.
    if (std::abs(Viewport.Zoom - CacheZoom) >= 0.01) {
        key.Groups.Zoom = _layerKey.Groups.Zoom;
        if (!(_geometryLayer && _layerKey == key)) key.Groups.Zoom = CacheZoom;
    }
    const bool current = _geometryLayer && _layerKey == key;
    double left = _layerLeft, top = _layerTop, width = 0, height = 0;
    double layerScale = _layerScale, layerOriginX = _layerOriginX, layerOriginY = _layerOriginY;
    if (current) {
        width = _geometryLayer->Width();
        height = _geometryLayer->Height();
    } else {
        // The frame at the picture's zoom, and the cached box on its screen,
        // out to whole pixels, so the picture's pixels line up with that screen's.
        MapViewport at = Viewport;
        at.Zoom = key.Groups.Zoom;
        layerScale = std::exp2(at.Zoom - CacheZoom);
        layerOriginX = at.Width * 0.5 - at.LonToPixelX(at.CenterLon);
        layerOriginY = at.Height * 0.5 - at.LatToPixelY(at.CenterLat);
        MapViewport cache;
        cache.Zoom = CacheZoom;
        left = std::floor(cache.LonToPixelX(CacheMinLon) * layerScale + layerOriginX);
        top = std::floor(cache.LatToPixelY(CacheMaxLat) * layerScale + layerOriginY);
        width = std::ceil(cache.LonToPixelX(CacheMaxLon) * layerScale + layerOriginX) - left;
        height = std::ceil(cache.LatToPixelY(CacheMinLat) * layerScale + layerOriginY) - top;
        if (!(width >= 1 && height >= 1 && width <= 32767 && height <= 32767) ||
            width * height > static_cast<double>(MaxLayerPixels)) {
            _geometryLayer.reset();
            return false;
        }
    }
    // Where the picture lands on this frame: a cached world pixel w is at
    // w * layerScale + layerOriginX - left in it and at w * _frameScale +
    // _frameOriginX on screen.
    const bool scaled = key.Groups.Zoom != Viewport.Zoom;
    const double scale = scaled ? _frameScale / layerScale : 1.0;
    const double x = _frameOriginX - (layerOriginX - left) * scale;
    const double y = _frameOriginY - (layerOriginY - top) * scale;
    // Ways reach beyond the cached box: a view beyond it is drawn as it is.
    if (x > 0 || y > 0 || x + width * scale < Viewport.Width || y + height * scale < Viewport.Height) return false;

    if (!current) {
        _geometryLayer.reset();
        Platform::CanvasPicture picture(static_cast<int>(width), static_cast<int>(height));
        const double frameScale = _frameScale, frameOriginX = _frameOriginX, frameOriginY = _frameOriginY;
        _frameScale = layerScale;
        _frameOriginX = layerOriginX - left;
        _frameOriginY = layerOriginY - top;
        try {
            auto recording = picture.CreateDrawingSession();
            DrawGeometry(recording, recording, key.Groups.Zoom);
        } catch (...) {
            _frameScale = frameScale;
            _frameOriginX = frameOriginX;
            _frameOriginY = frameOriginY;
            throw;
        }
        _frameScale = frameScale;
        _frameOriginX = frameOriginX;
        _frameOriginY = frameOriginY;
        _geometryLayer = std::move(picture);
        _layerKey = key;
        _layerLeft = left;
        _layerTop = top;
        _layerScale = layerScale;
        _layerOriginX = layerOriginX;
        _layerOriginY = layerOriginY;
    }
    if (scaled) {
        ds.DrawPicture(*_geometryLayer, static_cast<float>(x), static_cast<float>(y), static_cast<float>(scale));
    } else {
        ds.DrawPicture(*_geometryLayer, static_cast<float>(x), static_cast<float>(y));
    }
    return true;
}

std::size_t MapRenderer::GeometryLayerBytes() const noexcept
{
    return _geometryLayer ? _geometryLayer->RasterBytes() : 0;
}

void MapRenderer::AddFigure(CanvasPathBuilder& builder, const CachedWay& way, CanvasFigureLoop loop) const
{
    builder.BeginFigure(FrameX(way.Xs[0]), FrameY(way.Ys[0]));
    float* p = builder.AddLines(way.Xs.size() - 1);
    for (std::size_t i = 1; i < way.Xs.size(); ++i) {
        *p++ = FrameX(way.Xs[i]);
        *p++ = FrameY(way.Ys[i]);
    }
    builder.EndFigure(loop);
}

template <class ColorOf, class Filter>
void MapRenderer::GroupAreas(OsmElementType type, ColorOf colorOf, Filter filter)
{
    const std::size_t layerStart = _drawGroups.size();
    for (const CachedWay& way : *Ways) {
        if (way.Type != type || way.Xs.size() < 3 || !filter(way)) continue;
        const Color colour = colorOf(way);
        GroupFor(layerStart, DrawGroup::Kind::Areas, colour.ToArgb(), colour, 0).Ways.push_back(&way);
    }
}

template <class ColorOf, class WidthOf>
void MapRenderer::GroupWays(OsmElementType type, ColorOf colorOf, WidthOf widthOf, std::optional<bool> pathFilter)
{
    const std::size_t layerStart = _drawGroups.size();
    const DrawGroup::Kind kind = pathFilter == true ? DrawGroup::Kind::DashedLines : DrawGroup::Kind::Lines;
    for (const CachedWay& way : *Ways) {
        if (way.Type != type || way.Xs.size() < 2) continue;
        if (pathFilter && PathHighways.Contains(way.Subtype) != *pathFilter) continue;
        const float width = widthOf(way);
        if (width < 0) continue;
        const Color colour = colorOf(way);
        // Widths within one tenth of a pixel share a group, at the first way's width.
        const std::uint64_t key = (std::uint64_t{colour.ToArgb()} << 32) | static_cast<std::uint32_t>(width * 10);
        GroupFor(layerStart, kind, key, colour, width).Ways.push_back(&way);
    }
}

} // namespace Kelvane::Rendering
