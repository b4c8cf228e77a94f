#pragma once

#include "platform/canvas/CanvasGeometry.h"
#include "platform/canvas/CanvasStrokeStyle.h"
#include "platform/canvas/CanvasTextFormat.h"
#include "platform/canvas/Color.h"
#include "platform/canvas/ICanvasResourceCreator.h"

#include <cairomm/context.h>

#include <functional>
#include <memory>
#include <string_view>

namespace Kelvane::Platform {

class CanvasPicture;
class CanvasRenderTarget;

namespace Detail {
class PictureState;
class SessionState;
}

// Draws one frame. The calls record into a display list; Flush (and the
// destructor) renders it on several threads, each into its own horizontal
// band of the target, and returns once every band is done. The pixels are
// those of drawing the calls one after another on one thread, apart from
// anti-aliasing at band seams. Colours have straight alpha and blend over
// what is below. Coordinates are in pixels, y down.
//
// A session is used from one thread at a time; sessions on different threads
// are independent.
class CanvasDrawingSession final : public ICanvasResourceCreator {
public:
    // Draws straight into the target's pixels.
    explicit CanvasDrawingSession(CanvasRenderTarget& target);
    // Draws onto the rectangle (0, 0, width, height) of the context's user
    // space: the frame is rendered into an image at the context's device scale
    // and painted onto it by Flush. The context must outlive the session.
    CanvasDrawingSession(Cairo::RefPtr<Cairo::Context> context, int width, int height);
    // Flushes; a failure then is dropped (call Flush to see it).
    ~CanvasDrawingSession() override;
    CanvasDrawingSession(CanvasDrawingSession&&) noexcept;
    CanvasDrawingSession& operator=(CanvasDrawingSession&&) noexcept;

    // Replaces every pixel, alpha included.
    void Clear(Color color);
    void FillGeometry(const CanvasGeometry& geometry, Color color);
    // With the default style: flat caps, miter joins, solid.
    void DrawGeometry(const CanvasGeometry& geometry, Color color, float strokeWidth);
    void DrawGeometry(const CanvasGeometry& geometry, Color color, float strokeWidth,
                      const CanvasStrokeStyle& strokeStyle);
    void FillCircle(float centerX, float centerY, float radius, Color color);
    void DrawCircle(float centerX, float centerY, float radius, Color color, float strokeWidth);
    void FillRectangle(float x, float y, float width, float height, Color color);
    // UTF-8 text placed at (x, y) by the format's alignments (see CanvasTextFormat).
    void DrawText(std::string_view text, float x, float y, Color color, const CanvasTextFormat& format);
    // The picture with its origin at (x, y), rounded to whole device pixels.
    // Throws std::logic_error in a session that records into a picture.
    void DrawPicture(const CanvasPicture& picture, float x, float y);
    // The picture scaled by `scale` about its origin, with that origin at
    // (x, y) as given: each device pixel shows the picture's pixel under its
    // centre. Nothing is drawn beyond its rectangle. Throws std::logic_error
    // in a session that records into a picture.
    void DrawPicture(const CanvasPicture& picture, float x, float y, float scale);

    // Renders what was recorded so far; later calls draw on top. Throws
    // std::runtime_error when cairo fails.
    void Flush();

    // Threads that render a flush, the calling one included (1 to 8).
    int ThreadCount() const noexcept;
    void SetThreadCount(int threads);
    // For new sessions: the hardware threads, at most 8, unless set; 0 restores that.
    static int DefaultThreadCount() noexcept;
    static void SetDefaultThreadCount(int threads);

    // Calls task(0) .. task(count - 1), each once, on up to `threads` of the
    // threads that render flushes (the caller among them), and returns when
    // all are done; the first failure is rethrown then. For work that
    // prepares a frame's calls while those threads have nothing to render.
    static void RunOnRenderThreads(int threads, int count, const std::function<void(int)>& task);

private:
    friend class CanvasPicture;
    explicit CanvasDrawingSession(std::shared_ptr<Detail::PictureState> picture);
    // Scale 0: placed on whole device pixels, unscaled.
    void AddPicture(const CanvasPicture& picture, float x, float y, float scale);

    std::unique_ptr<Detail::SessionState> _state;
};

} // namespace Kelvane::Platform
