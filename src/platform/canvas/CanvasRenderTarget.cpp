#include "platform/canvas/CanvasRenderTarget.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Kelvane::Platform {

namespace {

constexpr int MaxSide = 32767; // cairo's limit for image surfaces

Color Unpremultiply(std::uint32_t pixel) noexcept
{
    const std::uint32_t a = pixel >> 24;
    if (a == 0) return Color{0, 0, 0, 0};
    auto channel = [&](int shift) {
        const std::uint32_t c = (pixel >> shift) & 0xFF;
        return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
    };
    return Color{static_cast<std::uint8_t>(a), channel(16), channel(8), channel(0)};
}

} // namespace

CanvasRenderTarget::CanvasRenderTarget(int width, int height) : _width(width), _height(height)
{
    if (width < 1 || height < 1 || width > MaxSide || height > MaxSide) {
        throw std::invalid_argument("render target size " + std::to_string(width) + "x" + std::to_string(height));
    }
    _surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, width, height);
}

Color CanvasRenderTarget::GetPixelColor(int x, int y) const
{
    if (x < 0 || y < 0 || x >= _width || y >= _height) throw std::out_of_range("pixel off the render target");
    _surface->flush();
    std::uint32_t pixel;
    std::memcpy(&pixel, _surface->get_data() + static_cast<std::ptrdiff_t>(y) * _surface->get_stride() + 4 * x,
                sizeof pixel);
    return Unpremultiply(pixel);
}

std::vector<Color> CanvasRenderTarget::GetPixelColors() const
{
    _surface->flush();
    std::vector<Color> colors(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height));
    const unsigned char* data = _surface->get_data();
    const int stride = _surface->get_stride();
    for (int y = 0; y < _height; ++y) {
        for (int x = 0; x < _width; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, sizeof pixel);
            colors[static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) + static_cast<std::size_t>(x)] =
                Unpremultiply(pixel);
        }
    }
    return colors;
}

void CanvasRenderTarget::SaveAsPng(const std::filesystem::path& path) const
{
    const cairo_status_t status = cairo_surface_write_to_png(_surface->cobj(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("cannot write " + path.string() + ": " + cairo_status_to_string(status));
    }
}

} // namespace Kelvane::Platform
