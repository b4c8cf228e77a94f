#include "platform/canvas/detail/PictureState.h"

#include "platform/canvas/detail/BandWorkers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Kelvane::Platform::Detail {

void PictureState::Invalidate() noexcept
{
    _surface.reset();
    _scale = 0;
}

bool PictureState::Prepare(double scale, long long maxPixels, double x0, double y0, double x1, double y1,
                           int threads)
{
    const int pixelWidth = static_cast<int>(std::ceil(_width * scale));
    const int pixelHeight = static_cast<int>(std::ceil(_height * scale));
    if (static_cast<long long>(pixelWidth) * pixelHeight > maxPixels) return false;
    if (!_surface || _scale != scale) {
        // Zero-filled by cairo, and large buffers come straight from the
        // system, so tiles never drawn cost no memory.
        _surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight));
        ThrowIfFailed(cairo_surface_status(_surface.get()));
        _scale = scale;
        _pixelWidth = pixelWidth;
        _pixelHeight = pixelHeight;
        _tilesX = (pixelWidth + TileSize - 1) / TileSize;
        const int tilesY = (pixelHeight + TileSize - 1) / TileSize;
        _done.assign(static_cast<std::size_t>(_tilesX) * static_cast<std::size_t>(tilesY), 0);
    }
    const auto tileOf = [](double v, int limit) {
        return std::clamp(static_cast<int>(std::floor(v / TileSize)), 0, limit);
    };
    const int tilesY = static_cast<int>(_done.size()) / std::max(_tilesX, 1);
    if (!(x1 > 0 && y1 > 0 && x0 < _pixelWidth && y0 < _pixelHeight)) return true;
    const int firstX = tileOf(x0, _tilesX - 1), lastX = tileOf(std::ceil(x1) - 1, _tilesX - 1);
    const int firstY = tileOf(y0, tilesY - 1), lastY = tileOf(std::ceil(y1) - 1, tilesY - 1);
    _pending.clear();
    for (int ty = firstY; ty <= lastY; ++ty)
        for (int tx = firstX; tx <= lastX; ++tx)
            if (!_done[static_cast<std::size_t>(ty * _tilesX + tx)]) _pending.push_back(ty * _tilesX + tx);
    if (_pending.empty()) return true;
    cairo_surface_flush(_surface.get());
    try {
        BandWorkers::Run(threads, static_cast<int>(_pending.size()), [&](int i) { RasteriseTile(_pending[i]); });
    } catch (...) {
        Invalidate(); // tiles may be half drawn
        throw;
    }
    cairo_surface_mark_dirty(_surface.get());
    for (const int tile : _pending) _done[static_cast<std::size_t>(tile)] = 1;
    return true;
}

void PictureState::RasteriseTile(int tile)
{
    // Drawn with a margin into a surface of its own and copied without it:
    // cairo's antialiasing at a surface's edge differs from that inside one,
    // so the picture shows no seams at tile edges.
    constexpr int Margin = 4;
    constexpr int Side = TileSize + 2 * Margin;
    thread_local CairoSurfacePtr scratch;
    if (!scratch) {
        scratch.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Side, Side));
        ThrowIfFailed(cairo_surface_status(scratch.get()));
    }
    const int x0 = tile % _tilesX * TileSize, y0 = tile / _tilesX * TileSize;
    const int x1 = std::min(x0 + TileSize, _pixelWidth), y1 = std::min(y0 + TileSize, _pixelHeight);
    cairo_surface_flush(scratch.get());
    const int scratchStride = cairo_image_surface_get_stride(scratch.get());
    unsigned char* scratchData = cairo_image_surface_get_data(scratch.get());
    std::memset(scratchData, 0, static_cast<std::size_t>(scratchStride) * Side);
    cairo_surface_mark_dirty(scratch.get());
    {
        CairoContextPtr cr(cairo_create(scratch.get()));
        ThrowIfFailed(cairo_status(cr.get()));
        cairo_translate(cr.get(), Margin - x0, Margin - y0);
        cairo_scale(cr.get(), _scale, _scale);
        _list.Replay(cr.get(), (x0 - Margin) / _scale, (y0 - Margin) / _scale, (x1 + Margin) / _scale,
                     (y1 + Margin) / _scale);
        ThrowIfFailed(cairo_status(cr.get()));
    }
    cairo_surface_flush(scratch.get());
    const int stride = cairo_image_surface_get_stride(_surface.get());
    unsigned char* data = cairo_image_surface_get_data(_surface.get());
    for (int y = y0; y < y1; ++y) {
        std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x0) * 4,
                    scratchData + static_cast<std::ptrdiff_t>(y - y0 + Margin) * scratchStride + Margin * 4,
                    static_cast<std::size_t>(x1 - x0) * 4);
    }
}

void PictureState::Composite(cairo_t* cr, double x, double y, double zoom) const
{
    const double shown = zoom > 0.0 ? zoom : 1.0;
    CairoPatternPtr pattern(cairo_pattern_create_for_surface(_surface.get()));
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, _scale / shown, _scale / shown);
    cairo_matrix_translate(&matrix, -x, -y);
    cairo_pattern_set_matrix(pattern.get(), &matrix);
    // Unscaled, at whole device pixels, nearest sampling copies the pixels as
    // they are. Scaled, it takes a third of the time bilinear sampling does,
    // and a frame scaled between a zoom and its refresh has less to spend.
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_NEAREST);
    // Partly covered edge pixels sample the picture's own, not the transparency beyond.
    if (zoom > 0.0) cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern.get());
    cairo_rectangle(cr, x, y, _pixelWidth / _scale * shown, _pixelHeight / _scale * shown);
    cairo_fill(cr);
}

std::size_t PictureState::RasterBytes() const noexcept
{
    return _surface ? static_cast<std::size_t>(_pixelWidth) * static_cast<std::size_t>(_pixelHeight) * 4 : 0;
}

} // namespace Kelvane::Platform::Detail
