#pragma once

#include "platform/ui/Point.h"
#include "platform/ui/Pointer.h"

#include <cstdint>
#include <map>
#include <optional>

namespace Kelvane::Platform {

class CanvasControl;

namespace Detail {

struct PointerButtons {
    bool Left = false;
    bool Middle = false;
    bool Right = false;
};

// Turns input, as GTK delivers it, into the canvas's pointer, wheel and
// manipulation events. Positions are in canvas pixels. Each call answers
// whether a handler marked the event handled.
class CanvasInput {
public:
    static constexpr std::uint32_t MousePointerId = 1;
    static constexpr std::uint32_t PenPointerId = 2;
    // Touch contacts get ids from here up, one per contact.
    static constexpr std::uint32_t FirstTouchPointerId = 16;

    explicit CanvasInput(CanvasControl& canvas) : _canvas(canvas) {}

    // A mouse button or pen tip; `held` includes the pressed button on a
    // press and no longer the released one on a release.
    bool Press(Pointer pointer, Point position, PointerButtons held);
    bool Move(Pointer pointer, Point position, PointerButtons held);
    bool Release(Pointer pointer, Point position, PointerButtons held);

    // GTK's scroll deltas: dy > 0 turns the wheel toward the user; a discrete
    // step is one notch, smooth deltas are gathered until they make one. A
    // scroll without a position (GDK gives some) is at the pointer's last one.
    bool Scroll(std::optional<Point> position, double dx, double dy, bool discrete);

    // Touch contacts, by GTK's sequence (any value unique while the contact lasts).
    bool TouchBegin(const void* sequence, Point position);
    bool TouchUpdate(const void* sequence, Point position);
    bool TouchEnd(const void* sequence, Point position);

    // Touchpad pinch: deltas of the centre since the last update, scale since the begin.
    bool PinchBegin(Point position);
    bool PinchUpdate(Point position, double dx, double dy, double scale);
    bool PinchEnd();

    bool IsCaptured(std::uint32_t pointerId) const noexcept { return _captured && *_captured == pointerId; }
    void Capture(std::uint32_t pointerId) noexcept { _captured = pointerId; }
    void ReleaseCapture(std::uint32_t pointerId) noexcept;
    bool IsPressed(std::uint32_t pointerId) const noexcept { return _pressed.contains(pointerId); }

private:
    struct Contact {
        std::uint32_t Id = 0;
        Point Position;
    };

    bool RaisePointer(int which, Pointer pointer, Point position, PointerButtons held);
    bool RaiseManipulation(Point position, Point translation, float scale);
    // The contacts' centre and their mean distance from it.
    Point Centre() const;
    float Spread(Point centre) const;

    CanvasControl& _canvas;
    Point _lastPosition;
    std::optional<std::uint32_t> _captured;
    std::map<std::uint32_t, bool> _pressed;
    std::map<const void*, Contact> _contacts;
    std::uint32_t _nextTouchId = FirstTouchPointerId;
    double _scrollRemainder = 0;
    double _pinchScale = 1;
    Point _cumulativeTranslation;
    float _cumulativeScale = 1;
};

} // namespace Detail

} // namespace Kelvane::Platform
