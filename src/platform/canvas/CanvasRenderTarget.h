#pragma once

#include "platform/canvas/CanvasDrawingSession.h"
#include "platform/canvas/Color.h"
#include "platform/canvas/ICanvasResourceCreator.h"

#include <cairomm/surface.h>

#include <filesystem>
#include <vector>

namespace Kelvane::Platform {

// An image of width x height pixels (32-bit ARGB), transparent at first.
class CanvasRenderTarget final : public ICanvasResourceCreator {
public:
    // Throws std::invalid_argument unless both sides are between 1 and 32767.
    CanvasRenderTarget(int width, int height);

    int Width() const noexcept { return _width; }
    int Height() const noexcept { return _height; }

    CanvasDrawingSession CreateDrawingSession() { return CanvasDrawingSession(*this); }

    // Straight-alpha colours; GetPixelColors is row-major. Read them after the
    // session that drew has flushed. Throws std::out_of_range off the image.
    Color GetPixelColor(int x, int y) const;
    std::vector<Color> GetPixelColors() const;

    // Throws std::runtime_error when the file cannot be written.
    void SaveAsPng(const std::filesystem::path& path) const;

    const Cairo::RefPtr<Cairo::ImageSurface>& Surface() const noexcept { return _surface; }

private:
    int _width;
    int _height;
    Cairo::RefPtr<Cairo::ImageSurface> _surface;
};

} // namespace Kelvane::Platform
