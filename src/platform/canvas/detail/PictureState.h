#pragma once

#include "platform/canvas/detail/CairoHandles.h"
#include "platform/canvas/detail/DisplayList.h"

#include <cstdint>
#include <vector>

namespace Kelvane::Platform::Detail {

// What a CanvasPicture holds: its recorded calls and the pixels rasterised
// from them so far, tile by tile, at the device scale of the sessions that
// draw it. Used from one thread at a time.
class PictureState {
public:
    static constexpr int TileSize = 128; // device pixels

    PictureState(int width, int height) noexcept : _width(width), _height(height) {}

    int Width() const noexcept { return _width; }
    int Height() const noexcept { return _height; }
    DisplayList& List() noexcept { return _list; }
    const DisplayList& List() const noexcept { return _list; }

    // Forgets the pixels; the next Prepare rasterises again.
    void Invalidate() noexcept;

    // Rasterises, on up to `threads` threads, the tiles of the device-pixel
    // box [x0, x1) x [y0, y1) of the picture not rasterised yet. False when
    // the pixels at this scale would exceed maxPixels: the caller then draws
    // the calls themselves.
    bool Prepare(double scale, long long maxPixels, double x0, double y0, double x1, double y1, int threads);

    // Paints the prepared pixels with the picture's origin at user (x, y),
    // each device pixel taking the picture's pixel under its centre: with
    // zoom 0 unscaled, at a whole number of device pixels; otherwise scaled by zoom.
    void Composite(cairo_t* cr, double x, double y, double zoom) const;

    // Bytes of the pixel buffer (its pages are touched only where tiles were drawn).
    std::size_t RasterBytes() const noexcept;

private:
    void RasteriseTile(int tile);

    int _width;
    int _height;
    DisplayList _list;
    CairoSurfacePtr _surface;
    double _scale = 0;
    int _pixelWidth = 0;
    int _pixelHeight = 0;
    int _tilesX = 0;
    std::vector<std::uint8_t> _done;
    std::vector<int> _pending;
};

} // namespace Kelvane::Platform::Detail
