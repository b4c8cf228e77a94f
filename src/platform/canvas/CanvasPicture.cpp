#include "platform/canvas/CanvasPicture.h"

#include "platform/canvas/detail/PictureState.h"

#include <stdexcept>
#include <string>

namespace Kelvane::Platform {

namespace {

constexpr int MaxSide = 32767; // cairo's limit for image surfaces

} // namespace

CanvasPicture::CanvasPicture(int width, int height)
{
    if (width < 1 || height < 1 || width > MaxSide || height > MaxSide) {
        throw std::invalid_argument("picture size " + std::to_string(width) + "x" + std::to_string(height));
    }
    _state = std::make_shared<Detail::PictureState>(width, height);
}

int CanvasPicture::Width() const noexcept
{
    return _state->Width();
}

int CanvasPicture::Height() const noexcept
{
    return _state->Height();
}

CanvasDrawingSession CanvasPicture::CreateDrawingSession()
{
    _state->Invalidate();
    _state->List().Reset();
    return CanvasDrawingSession(_state);
}

std::size_t CanvasPicture::RasterBytes() const noexcept
{
    return _state->RasterBytes();
}

} // namespace Kelvane::Platform
