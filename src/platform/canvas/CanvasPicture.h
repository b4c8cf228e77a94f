#pragma once

#include "platform/canvas/CanvasDrawingSession.h"
#include "platform/canvas/ICanvasResourceCreator.h"

#include <cstddef>
#include <memory>

namespace Kelvane::Platform {

namespace Detail {
class PictureState;
}

// Drawing calls recorded once over the rectangle (0, 0, width, height) of
// their own pixels and drawn by any number of frames at any position: the
// first frames that show a part of it rasterise that part, tile by tile, at
// their device scale, and later frames composite those pixels. A position is
// rounded to whole device pixels. Beyond MaxPixels at a frame's scale the
// calls are drawn as they are instead. Copies share one picture.
class CanvasPicture final : public ICanvasResourceCreator {
public:
    static constexpr long long MaxPixels = 1LL << 24; // 64 MiB of pixels

    // Throws std::invalid_argument unless both sides are between 1 and 32767.
    CanvasPicture(int width, int height);

    int Width() const noexcept;
    int Height() const noexcept;

    // A session that records into the picture, replacing what it held; its
    // Flush renders nothing. Finish it before the picture is drawn.
    CanvasDrawingSession CreateDrawingSession();

    // Bytes of the pixels kept for it (0 until it is first drawn).
    std::size_t RasterBytes() const noexcept;

private:
    friend class CanvasDrawingSession;
    std::shared_ptr<Detail::PictureState> _state;
};

} // namespace Kelvane::Platform
