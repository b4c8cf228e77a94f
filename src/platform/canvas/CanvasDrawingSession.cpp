#include "platform/canvas/CanvasDrawingSession.h"

#include "platform/canvas/CanvasPicture.h"
#include "platform/canvas/CanvasRenderTarget.h"
#include "platform/canvas/detail/BandBalance.h"
#include "platform/canvas/detail/BandWorkers.h"
#include "platform/canvas/detail/CairoHandles.h"
#include "platform/canvas/detail/DisplayList.h"
#include "platform/canvas/detail/PictureState.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace Kelvane::Platform {

namespace Detail {

namespace {

std::atomic<int> DefaultThreads{0};

// Bands per thread: a spare band per thread evens out what the estimate of
// their work got wrong; each band costs a walk of the command list and the
// strokes that cross its edges.
constexpr int BandsPerThread = 2;

// Display lists keep their capacity from frame to frame.
class ListPool {
public:
    static std::unique_ptr<DisplayList> Take()
    {
        ListPool& pool = Instance();
        std::lock_guard lock(pool._mutex);
        if (pool._free.empty()) return std::make_unique<DisplayList>();
        std::unique_ptr<DisplayList> list = std::move(pool._free.back());
        pool._free.pop_back();
        return list;
    }

    static void Give(std::unique_ptr<DisplayList> list) noexcept
    {
        list->Reset();
        ListPool& pool = Instance();
        std::lock_guard lock(pool._mutex);
        if (pool._free.size() < 4) {
            try {
                pool._free.push_back(std::move(list));
            } catch (...) {
            }
        }
    }

private:
    static ListPool& Instance()
    {
        static ListPool pool;
        return pool;
    }

    std::mutex _mutex;
    std::vector<std::unique_ptr<DisplayList>> _free;
};

constexpr Bounds Everything{-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX};

Bounds Grown(const Bounds& box, float by) noexcept
{
    return {box.MinX - by, box.MinY - by, box.MaxX + by, box.MaxY + by};
}

bool Finite(float a, float b, float c) noexcept
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

} // namespace

class SessionState {
public:
    explicit SessionState(CanvasRenderTarget& target)
        : _target(&target), _width(target.Width()), _height(target.Height()), _owned(ListPool::Take()),
          _list(_owned.get())
    {
    }

    SessionState(Cairo::RefPtr<Cairo::Context> context, int width, int height)
        : _context(std::move(context)), _width(std::max(width, 0)), _height(std::max(height, 0)),
          _owned(ListPool::Take()), _list(_owned.get())
    {
        double dx = 1.0, dy = 0.0;
        cairo_user_to_device_distance(_context->cobj(), &dx, &dy);
        const double scale = std::hypot(dx, dy);
        _scale = std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
    }

    explicit SessionState(std::shared_ptr<PictureState> picture)
        : _picture(std::move(picture)), _width(_picture->Width()), _height(_picture->Height()),
          _list(&_picture->List())
    {
    }

    ~SessionState()
    {
        if (_owned) ListPool::Give(std::move(_owned));
    }

    bool RecordsPicture() const noexcept { return _picture != nullptr; }

    void Record(const Command& command)
    {
        // Calls that cannot touch the target are dropped here once, not per band.
        if (!command.Box.Intersects(-2.0f, -2.0f, static_cast<float>(_width) + 2.0f, static_cast<float>(_height) + 2.0f)) {
            return;
        }
        Began();
        _list->Commands.push_back(command);
    }

    // At the first call of a frame: the render threads wake while it is recorded.
    void Began()
    {
        if (_primed || _picture || Threads <= 1) return;
        _primed = true;
        BandWorkers::Prime(Threads);
    }

    DisplayList& List() noexcept { return *_list; }

    void Flush()
    {
        // A picture keeps its calls; frames that draw it render them.
        if (_picture || _list->Commands.empty()) return;
        try {
            if (_target != nullptr) FlushToTarget();
            else FlushToContext();
        } catch (...) {
            Rested();
            _list->Reset();
            throw;
        }
        Rested();
        _list->Reset();
    }

    int Threads = CanvasDrawingSession::DefaultThreadCount();

private:
    void Rested() noexcept
    {
        if (_primed) BandWorkers::Rest();
        _primed = false;
    }

    void Render(unsigned char* data, int stride, int pixelWidth, int pixelHeight, double scale, bool clearFirst)
    {
        const int threads = std::clamp(Threads, 1, BandWorkers::MaxThreads);
        PreparePictures(pixelWidth, pixelHeight, scale, threads);
        const DisplayList& list = *_list;
        const double userWidth = pixelWidth / scale;
        const auto draw = [&](int top, int bottom) {
            unsigned char* rows = data + static_cast<std::ptrdiff_t>(top) * stride;
            if (clearFirst) std::memset(rows, 0, static_cast<std::size_t>(bottom - top) * static_cast<std::size_t>(stride));
            CairoSurfacePtr surface(
                cairo_image_surface_create_for_data(rows, CAIRO_FORMAT_ARGB32, pixelWidth, bottom - top, stride));
            ThrowIfFailed(cairo_surface_status(surface.get()));
            CairoContextPtr cr(cairo_create(surface.get()));
            ThrowIfFailed(cairo_status(cr.get()));
            cairo_translate(cr.get(), 0.0, -top);
            cairo_scale(cr.get(), scale, scale);
            list.Replay(cr.get(), 0.0, top / scale, userWidth, bottom / scale);
            ThrowIfFailed(cairo_status(cr.get()));
        };
        if (threads == 1) {
            draw(0, pixelHeight);
            return;
        }
        thread_local BandBalance balance;
        const std::vector<BandBalance::Band>& bands = balance.Split(list, pixelHeight, scale, threads * BandsPerThread);
        BandWorkers::Run(threads, static_cast<int>(bands.size()), [&](int band) {
            draw(bands[static_cast<std::size_t>(band)].Top, bands[static_cast<std::size_t>(band)].Bottom);
        });
    }

    // Snaps each unscaled picture to whole device pixels and rasterises the
    // tiles of it that this frame shows, before the bands composite them.
    void PreparePictures(int pixelWidth, int pixelHeight, double scale, int threads)
    {
        for (Command& c : _list->Commands) {
            if (c.Kind != Op::Picture) continue;
            double x = c.X * scale, y = c.Y * scale, zoom = 1.0;
            if (c.W > 0.0f) {
                zoom = c.W;
            } else {
                x = std::round(x);
                y = std::round(y);
                c.X = static_cast<float>(x / scale);
                c.Y = static_cast<float>(y / scale);
            }
            // Scaled, a pixel at the box's edge may sample one beyond it.
            const double reach = c.W > 0.0f ? 1.0 : 0.0;
            const bool prepared = _list->Pictures[c.Index]->Prepare(
                scale, CanvasPicture::MaxPixels, -x / zoom - reach, -y / zoom - reach, (pixelWidth - x) / zoom + reach,
                (pixelHeight - y) / zoom + reach, threads);
            c.Style = prepared ? 1 : 0;
        }
    }

    void FlushToTarget()
    {
        cairo_surface_t* surface = _target->Surface()->cobj();
        cairo_surface_flush(surface);
        Render(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface), _width, _height, 1.0,
               false);
        cairo_surface_mark_dirty(surface);
    }

    void FlushToContext()
    {
        const int pixelWidth = static_cast<int>(std::ceil(_width * _scale));
        const int pixelHeight = static_cast<int>(std::ceil(_height * _scale));
        if (pixelWidth < 1 || pixelHeight < 1) return;
        if (!_offscreen || cairo_image_surface_get_width(_offscreen.get()) != pixelWidth ||
            cairo_image_surface_get_height(_offscreen.get()) != pixelHeight) {
            _offscreen.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight));
            ThrowIfFailed(cairo_surface_status(_offscreen.get()));
        }
        cairo_surface_flush(_offscreen.get());
        Render(cairo_image_surface_get_data(_offscreen.get()), cairo_image_surface_get_stride(_offscreen.get()),
               pixelWidth, pixelHeight, _scale, true);
        cairo_surface_mark_dirty(_offscreen.get());

        cairo_t* cr = _context->cobj();
        cairo_save(cr);
        cairo_rectangle(cr, 0.0, 0.0, _width, _height);
        cairo_clip(cr);
        cairo_scale(cr, 1.0 / _scale, 1.0 / _scale);
        cairo_set_source_surface(cr, _offscreen.get(), 0.0, 0.0);
        // After a Clear the frame replaces what was there, alpha included.
        if (_list->HasClear) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_restore(cr);
        ThrowIfFailed(cairo_status(cr));
    }

    CanvasRenderTarget* _target = nullptr;
    Cairo::RefPtr<Cairo::Context> _context;
    std::shared_ptr<PictureState> _picture;
    CairoSurfacePtr _offscreen;
    double _scale = 1.0;
    int _width;
    int _height;
    std::unique_ptr<DisplayList> _owned; // from the pool, unless recording a picture
    DisplayList* _list;
    bool _primed = false; // the render threads were woken for the calls now recorded
};

} // namespace Detail

using Detail::Command;
using Detail::Op;

CanvasDrawingSession::CanvasDrawingSession(CanvasRenderTarget& target)
    : _state(std::make_unique<Detail::SessionState>(target))
{
}

CanvasDrawingSession::CanvasDrawingSession(Cairo::RefPtr<Cairo::Context> context, int width, int height)
    : _state(std::make_unique<Detail::SessionState>(std::move(context), width, height))
{
}

CanvasDrawingSession::CanvasDrawingSession(std::shared_ptr<Detail::PictureState> picture)
    : _state(std::make_unique<Detail::SessionState>(std::move(picture)))
{
}

CanvasDrawingSession::~CanvasDrawingSession()
{
    if (!_state) return;
    try {
        _state->Flush();
    } catch (...) {
    }
}

CanvasDrawingSession::CanvasDrawingSession(CanvasDrawingSession&&) noexcept = default;

CanvasDrawingSession& CanvasDrawingSession::operator=(CanvasDrawingSession&& other) noexcept
{
    if (this != &other) {
        if (_state) {
            try {
                _state->Flush();
            } catch (...) {
            }
        }
        _state = std::move(other._state);
    }
    return *this;
}

void CanvasDrawingSession::Clear(Color color)
{
    Command c;
    c.Kind = Op::Clear;
    c.Paint = color;
    c.Box = Detail::Everything;
    // Nothing drawn before a clear can show, so it is dropped.
    Detail::DisplayList& list = _state->List();
    list.Commands.clear();
    list.Paths.clear();
    list.Texts.clear();
    list.Pictures.clear();
    list.HasClear = true;
    _state->Began();
    list.Commands.push_back(c);
}

void CanvasDrawingSession::FillGeometry(const CanvasGeometry& geometry, Color color)
{
    const Detail::PathData& path = geometry.Data();
    if (color.A == 0 || path.Figures.empty() || path.Box.MinX > path.Box.MaxX) return;
    Detail::DisplayList& list = _state->List();
    Command c;
    c.Kind = Op::FillPath;
    c.Paint = color;
    c.Index = static_cast<std::uint32_t>(list.Paths.size());
    c.Box = Detail::Grown(path.Box, 1.0f);
    const std::size_t before = list.Commands.size();
    _state->Record(c);
    if (list.Commands.size() != before) list.Paths.emplace_back(const_cast<Detail::PathData*>(&path));
}

void CanvasDrawingSession::DrawGeometry(const CanvasGeometry& geometry, Color color, float strokeWidth)
{
    static const CanvasStrokeStyle defaultStyle;
    DrawGeometry(geometry, color, strokeWidth, defaultStyle);
}

void CanvasDrawingSession::DrawGeometry(const CanvasGeometry& geometry, Color color, float strokeWidth,
                                        const CanvasStrokeStyle& strokeStyle)
{
    const Detail::PathData& path = geometry.Data();
    if (color.A == 0 || !(strokeWidth > 0.0f) || !std::isfinite(strokeWidth) || path.Figures.empty() ||
        path.Box.MinX > path.Box.MaxX) {
        return;
    }
    Detail::DisplayList& list = _state->List();
    Command c;
    c.Kind = Op::StrokePath;
    c.Paint = color;
    c.Width = strokeWidth;
    c.Index = static_cast<std::uint32_t>(list.Paths.size());
    c.Style = list.AddStyle(strokeStyle);
    c.Box = Detail::Grown(path.Box, Detail::StrokeMargin(strokeWidth, list.Styles[c.Style]));
    const std::size_t before = list.Commands.size();
    _state->Record(c);
    if (list.Commands.size() != before) list.Paths.emplace_back(const_cast<Detail::PathData*>(&path));
}

void CanvasDrawingSession::FillCircle(float centerX, float centerY, float radius, Color color)
{
    if (color.A == 0 || !(radius > 0.0f) || !Detail::Finite(centerX, centerY, radius)) return;
    Command c;
    c.Kind = Op::FillCircle;
    c.Paint = color;
    c.X = centerX;
    c.Y = centerY;
    c.W = radius;
    c.Box = {centerX - radius - 1.0f, centerY - radius - 1.0f, centerX + radius + 1.0f, centerY + radius + 1.0f};
    _state->Record(c);
}

void CanvasDrawingSession::DrawCircle(float centerX, float centerY, float radius, Color color, float strokeWidth)
{
    if (color.A == 0 || !(radius > 0.0f) || !(strokeWidth > 0.0f) || !Detail::Finite(centerX, centerY, radius) ||
        !std::isfinite(strokeWidth)) {
        return;
    }
    Command c;
    c.Kind = Op::StrokeCircle;
    c.Paint = color;
    c.X = centerX;
    c.Y = centerY;
    c.W = radius;
    c.Width = strokeWidth;
    const float reach = radius + strokeWidth * 0.5f + 1.0f;
    c.Box = {centerX - reach, centerY - reach, centerX + reach, centerY + reach};
    _state->Record(c);
}

void CanvasDrawingSession::FillRectangle(float x, float y, float width, float height, Color color)
{
    if (color.A == 0 || !Detail::Finite(x, y, width) || !std::isfinite(height) || width == 0.0f || height == 0.0f) {
        return;
    }
    Command c;
    c.Kind = Op::FillRectangle;
    c.Paint = color;
    c.X = x;
    c.Y = y;
    c.W = width;
    c.H = height;
    c.Box = {std::min(x, x + width) - 1.0f, std::min(y, y + height) - 1.0f, std::max(x, x + width) + 1.0f,
             std::max(y, y + height) + 1.0f};
    _state->Record(c);
}

void CanvasDrawingSession::DrawText(std::string_view text, float x, float y, Color color, const CanvasTextFormat& format)
{
    constexpr float MaxFontSize = 1000.0f;
    if (color.A == 0 || text.empty() || !Detail::Finite(x, y, format.FontSize) || !(format.FontSize > 0.0f)) return;
    std::shared_ptr<const Detail::GlyphLayout> layout = Detail::TextLayoutCache::Get(
        text, std::min(format.FontSize, MaxFontSize), format.FontWeight, format.HorizontalAlignment);
    if (layout->Runs.empty()) return;

    float left = x, top = y;
    if (format.HorizontalAlignment == CanvasHorizontalAlignment::Center) left -= layout->Width * 0.5f;
    else if (format.HorizontalAlignment == CanvasHorizontalAlignment::Right) left -= layout->Width;
    if (format.VerticalAlignment == CanvasVerticalAlignment::Center) top -= layout->Height * 0.5f;
    else if (format.VerticalAlignment == CanvasVerticalAlignment::Bottom) top -= layout->Height;

    Detail::DisplayList& list = _state->List();
    Command c;
    c.Kind = Op::Text;
    c.Paint = color;
    c.X = left;
    c.Y = top;
    c.Index = static_cast<std::uint32_t>(list.Texts.size());
    c.Box = {left + layout->Ink.MinX - 2.0f, top + layout->Ink.MinY - 2.0f, left + layout->Ink.MaxX + 2.0f,
             top + layout->Ink.MaxY + 2.0f};
    const std::size_t before = list.Commands.size();
    _state->Record(c);
    if (list.Commands.size() != before) list.Texts.push_back(std::move(layout));
}

void CanvasDrawingSession::DrawPicture(const CanvasPicture& picture, float x, float y)
{
    if (_state->RecordsPicture()) throw std::logic_error("a picture cannot draw a picture");
    AddPicture(picture, x, y, 0.0f);
}

void CanvasDrawingSession::DrawPicture(const CanvasPicture& picture, float x, float y, float scale)
{
    if (_state->RecordsPicture()) throw std::logic_error("a picture cannot draw a picture");
    if (scale > 0.0f && std::isfinite(scale)) AddPicture(picture, x, y, scale);
}

void CanvasDrawingSession::AddPicture(const CanvasPicture& picture, float x, float y, float scale)
{
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    Detail::DisplayList& list = _state->List();
    const float shown = scale > 0.0f ? scale : 1.0f;
    Command c;
    c.Kind = Op::Picture;
    c.X = x;
    c.Y = y;
    c.W = scale;
    c.Index = static_cast<std::uint32_t>(list.Pictures.size());
    c.Box = {x, y, x + static_cast<float>(picture.Width()) * shown, y + static_cast<float>(picture.Height()) * shown};
    const std::size_t before = list.Commands.size();
    _state->Record(c);
    if (list.Commands.size() != before) list.Pictures.push_back(picture._state);
}

void CanvasDrawingSession::Flush()
{
    _state->Flush();
}

int CanvasDrawingSession::ThreadCount() const noexcept
{
    return _state->Threads;
}

void CanvasDrawingSession::SetThreadCount(int threads)
{
    _state->Threads = std::clamp(threads, 1, Detail::BandWorkers::MaxThreads);
}

int CanvasDrawingSession::DefaultThreadCount() noexcept
{
    const int set = Detail::DefaultThreads.load(std::memory_order_relaxed);
    if (set > 0) return set;
    // Read once: glibc reads a file in /sys for it, and every frame asks.
    static const int hardware =
        std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, Detail::BandWorkers::MaxThreads);
    return hardware;
}

void CanvasDrawingSession::RunOnRenderThreads(int threads, int count, const std::function<void(int)>& task)
{
    Detail::BandWorkers::Run(std::clamp(threads, 1, Detail::BandWorkers::MaxThreads), count, task);
}

void CanvasDrawingSession::SetDefaultThreadCount(int threads)
{
    Detail::DefaultThreads.store(threads <= 0 ? 0 : std::min(threads, Detail::BandWorkers::MaxThreads),
                                 std::memory_order_relaxed);
}

} // namespace Kelvane::Platform
