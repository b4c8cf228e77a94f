#include "platform/ui/detail/CanvasInput.h"

#include "platform/ui/CanvasControl.h"

#include <cmath>

namespace Kelvane::Platform::Detail {

namespace {

constexpr int WheelDeltaPerNotch = 120;

enum PointerEvent { Pressed, Moved, Released };

} // namespace

bool CanvasInput::Press(Pointer pointer, Point position, PointerButtons held)
{
    _pressed[pointer.PointerId] = true;
    return RaisePointer(Pressed, pointer, position, held);
}

bool CanvasInput::Move(Pointer pointer, Point position, PointerButtons held)
{
    return RaisePointer(Moved, pointer, position, held);
}

bool CanvasInput::Release(Pointer pointer, Point position, PointerButtons held)
{
    _pressed.erase(pointer.PointerId);
    const bool handled = RaisePointer(Released, pointer, position, held);
    // A release ends any capture of its pointer, released by the handler or not.
    ReleaseCapture(pointer.PointerId);
    return handled;
}

void CanvasInput::ReleaseCapture(std::uint32_t pointerId) noexcept
{
    if (IsCaptured(pointerId)) _captured.reset();
}

bool CanvasInput::Scroll(std::optional<Point> position, double dx, double dy, bool discrete)
{
    (void)dx;
    if (dy == 0 || !std::isfinite(dy)) return false;
    int notches = 0;
    if (discrete) {
        notches = dy > 0 ? -1 : 1;
        _scrollRemainder = 0;
    } else {
        // A turn the other way starts gathering anew.
        if ((dy > 0) != (_scrollRemainder > 0)) _scrollRemainder = 0;
        _scrollRemainder += dy;
        const double whole = std::trunc(_scrollRemainder);
        _scrollRemainder -= whole;
        notches = -static_cast<int>(whole);
    }
    bool handled = false;
    for (int i = 0; i < std::abs(notches) && !_canvas._removed; ++i) {
        PointerRoutedEventArgs args;
        args.Pointer = Pointer{MousePointerId, PointerDeviceType::Mouse};
        args.Position = position.value_or(_lastPosition);
        args.MouseWheelDelta = notches > 0 ? WheelDeltaPerNotch : -WheelDeltaPerNotch;
        _canvas.PointerWheelChanged.Raise(_canvas, args);
        handled = handled || args.Handled;
    }
    return handled;
}

bool CanvasInput::TouchBegin(const void* sequence, Point position)
{
    if (_contacts.empty()) {
        _cumulativeTranslation = Point{};
        _cumulativeScale = 1;
    }
    const std::uint32_t id = _nextTouchId++;
    _contacts[sequence] = Contact{id, position};
    return Press(Pointer{id, PointerDeviceType::Touch}, position, PointerButtons{true, false, false});
}

bool CanvasInput::TouchUpdate(const void* sequence, Point position)
{
    const auto found = _contacts.find(sequence);
    if (found == _contacts.end()) return false;
    if (_canvas.ManipulationMode() == ManipulationModes::None) {
        found->second.Position = position;
        return Move(Pointer{found->second.Id, PointerDeviceType::Touch}, position, PointerButtons{true, false, false});
    }
    const Point before = Centre();
    const float spreadBefore = Spread(before);
    found->second.Position = position;
    const Point after = Centre();
    const float spreadAfter = Spread(after);
    const float scale = _contacts.size() >= 2 && spreadBefore > 0 ? spreadAfter / spreadBefore : 1.0f;
    return RaiseManipulation(after, Point{after.X - before.X, after.Y - before.Y}, scale);
}

bool CanvasInput::TouchEnd(const void* sequence, Point position)
{
    const auto found = _contacts.find(sequence);
    if (found == _contacts.end()) return false;
    const std::uint32_t id = found->second.Id;
    _contacts.erase(found);
    return Release(Pointer{id, PointerDeviceType::Touch}, position, PointerButtons{});
}

bool CanvasInput::PinchBegin(Point)
{
    _pinchScale = 1;
    _cumulativeTranslation = Point{};
    _cumulativeScale = 1;
    return false;
}

bool CanvasInput::PinchUpdate(Point position, double dx, double dy, double scale)
{
    if (_canvas.ManipulationMode() == ManipulationModes::None || !(scale > 0) || !(_pinchScale > 0)) return false;
    const double step = scale / _pinchScale;
    _pinchScale = scale;
    return RaiseManipulation(position, Point{static_cast<float>(dx), static_cast<float>(dy)},
                             static_cast<float>(step));
}

bool CanvasInput::PinchEnd()
{
    _pinchScale = 1;
    return false;
}

bool CanvasInput::RaisePointer(int which, Pointer pointer, Point position, PointerButtons held)
{
    if (pointer.PointerDeviceType != PointerDeviceType::Touch) _lastPosition = position;
    if (_canvas._removed) return false;
    PointerRoutedEventArgs args;
    args.Pointer = pointer;
    args.Position = position;
    args.IsLeftButtonPressed = held.Left;
    args.IsMiddleButtonPressed = held.Middle;
    args.IsRightButtonPressed = held.Right;
    switch (which) {
    case Pressed: _canvas.PointerPressed.Raise(_canvas, args); break;
    case Moved: _canvas.PointerMoved.Raise(_canvas, args); break;
    default: _canvas.PointerReleased.Raise(_canvas, args); break;
    }
    return args.Handled;
}

bool CanvasInput::RaiseManipulation(Point position, Point translation, float scale)
{
    if (_canvas._removed) return false;
    _cumulativeTranslation.X += translation.X;
    _cumulativeTranslation.Y += translation.Y;
    _cumulativeScale *= scale;
    ManipulationDeltaRoutedEventArgs args;
    args.Position = position;
    args.Delta = ManipulationDelta{translation, scale};
    args.Cumulative = ManipulationDelta{_cumulativeTranslation, _cumulativeScale};
    args.PointerDeviceType = PointerDeviceType::Touch;
    _canvas.ManipulationDelta.Raise(_canvas, args);
    return args.Handled;
}

Point CanvasInput::Centre() const
{
    if (_contacts.empty()) return Point{};
    double x = 0;
    double y = 0;
    for (const auto& [sequence, contact] : _contacts) {
        x += contact.Position.X;
        y += contact.Position.Y;
    }
    const double n = static_cast<double>(_contacts.size());
    return Point{static_cast<float>(x / n), static_cast<float>(y / n)};
}

float CanvasInput::Spread(Point centre) const
{
    if (_contacts.size() < 2) return 0;
    double sum = 0;
    for (const auto& [sequence, contact] : _contacts) {
        sum += std::hypot(contact.Position.X - centre.X, contact.Position.Y - centre.Y);
    }
    return static_cast<float>(sum / static_cast<double>(_contacts.size()));
}

} // namespace Kelvane::Platform::Detail
