#include "platform/ui/CanvasControl.h"

#include "platform/ui/detail/CanvasInput.h"
#include "platform/ui/detail/Guarded.h"
#include "platform/ui/detail/OwnedWidget.h"
#include "platform/ui/detail/PointerEvents.h"

#include <gtkmm/eventcontrollerlegacy.h>

namespace Kelvane::Platform {

namespace {

Detail::PointerButtons Held(GdkModifierType state) noexcept
{
    return Detail::PointerButtons{(state & GDK_BUTTON1_MASK) != 0, (state & GDK_BUTTON2_MASK) != 0,
                                  (state & GDK_BUTTON3_MASK) != 0};
}

void SetButton(Detail::PointerButtons& held, guint button, bool down) noexcept
{
    switch (button) {
    case GDK_BUTTON_PRIMARY: held.Left = down; break;
    case GDK_BUTTON_MIDDLE: held.Middle = down; break;
    case GDK_BUTTON_SECONDARY: held.Right = down; break;
    default: break;
    }
}

Pointer PointerOf(GdkEvent* event) noexcept
{
    const PointerDeviceType type = Detail::DeviceTypeOf(event);
    return Pointer{type == PointerDeviceType::Pen ? Detail::CanvasInput::PenPointerId
                                                  : Detail::CanvasInput::MousePointerId,
                   type == PointerDeviceType::Pen ? PointerDeviceType::Pen : PointerDeviceType::Mouse};
}

bool Scroll(Detail::CanvasInput& input, std::optional<Point> position, GdkEvent* event)
{
    switch (gdk_scroll_event_get_direction(event)) {
    case GDK_SCROLL_UP: return input.Scroll(position, 0, -1, true);
    case GDK_SCROLL_DOWN: return input.Scroll(position, 0, 1, true);
    case GDK_SCROLL_SMOOTH: {
        double dx = 0;
        double dy = 0;
        gdk_scroll_event_get_deltas(event, &dx, &dy);
        return input.Scroll(position, dx, dy, false);
    }
    default: return false;
    }
}

// One GDK event into the canvas's input path; answers whether it was handled.
bool Dispatch(Detail::CanvasInput& input, GtkWidget* widget, GdkEvent* event)
{
    const GdkEventType type = gdk_event_get_event_type(event);
    // Touch reaches us as touch events; pointer events emulated from it would count it twice.
    if ((type == GDK_BUTTON_PRESS || type == GDK_BUTTON_RELEASE || type == GDK_MOTION_NOTIFY) &&
        gdk_event_get_pointer_emulated(event)) {
        return false;
    }
    const std::optional<Point> position = Detail::PositionIn(widget, event);
    if (type == GDK_SCROLL) return Scroll(input, position, event);
    if (!position) return false;
    const GdkModifierType state = gdk_event_get_modifier_state(event);
    switch (type) {
    case GDK_BUTTON_PRESS: {
        Detail::PointerButtons held = Held(state);
        SetButton(held, gdk_button_event_get_button(event), true);
        return input.Press(PointerOf(event), *position, held);
    }
    case GDK_BUTTON_RELEASE: {
        Detail::PointerButtons held = Held(state);
        SetButton(held, gdk_button_event_get_button(event), false);
        return input.Release(PointerOf(event), *position, held);
    }
    case GDK_MOTION_NOTIFY: return input.Move(PointerOf(event), *position, Held(state));
    case GDK_TOUCH_BEGIN: return input.TouchBegin(gdk_event_get_event_sequence(event), *position);
    case GDK_TOUCH_UPDATE: return input.TouchUpdate(gdk_event_get_event_sequence(event), *position);
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL: return input.TouchEnd(gdk_event_get_event_sequence(event), *position);
    case GDK_TOUCHPAD_PINCH: {
        switch (gdk_touchpad_event_get_gesture_phase(event)) {
        case GDK_TOUCHPAD_GESTURE_PHASE_BEGIN: return input.PinchBegin(*position);
        case GDK_TOUCHPAD_GESTURE_PHASE_UPDATE: {
            double dx = 0;
            double dy = 0;
            gdk_touchpad_event_get_deltas(event, &dx, &dy);
            return input.PinchUpdate(*position, dx, dy, gdk_touchpad_event_get_pinch_scale(event));
        }
        default: return input.PinchEnd();
        }
    }
    default: return false;
    }
}

} // namespace

CanvasControl::CanvasControl() : CanvasControl(*Detail::OwnedWidget<Gtk::DrawingArea>(gtk_drawing_area_new())) {}

CanvasControl::CanvasControl(Gtk::DrawingArea& area)
    : FrameworkElement(area), _area(area), _input(std::make_unique<Detail::CanvasInput>(*this))
{
    Wire();
}

CanvasControl::~CanvasControl() { gtk_drawing_area_set_draw_func(_area.gobj(), nullptr, nullptr, nullptr); }

void CanvasControl::Wire()
{
    _area.set_draw_func(sigc::mem_fun(*this, &CanvasControl::OnDraw));
    Track(_area.signal_resize().connect(sigc::mem_fun(*this, &CanvasControl::OnResize)));
    auto legacy = Gtk::EventControllerLegacy::create();
    legacy->signal_event().connect(
        [this](const Glib::RefPtr<const Gdk::Event>& event) {
            bool handled = false;
            if (_removed) return false;
            Detail::Guarded([&] {
                handled = Dispatch(*_input, GTK_WIDGET(_area.gobj()), const_cast<GdkEvent*>(event->gobj()));
            });
            return handled;
        },
        false);
    AddController(legacy);
}

void CanvasControl::SetClearColor(Color color)
{
    if (color == _clearColor) return;
    _clearColor = color;
    Invalidate();
}

void CanvasControl::Invalidate()
{
    if (!_removed) _area.queue_draw();
}

bool CanvasControl::CapturePointer(const Pointer& pointer)
{
    if (_removed || !_input->IsPressed(pointer.PointerId)) return false;
    _input->Capture(pointer.PointerId);
    return true;
}

void CanvasControl::ReleasePointerCapture(const Pointer& pointer) { _input->ReleaseCapture(pointer.PointerId); }

void CanvasControl::RemoveFromVisualTree()
{
    _removed = true;
    gtk_drawing_area_set_draw_func(_area.gobj(), nullptr, nullptr, nullptr);
}

void CanvasControl::OnDraw(const Cairo::RefPtr<Cairo::Context>& context, int width, int height)
{
    if (_removed || width <= 0 || height <= 0) return;
    Detail::Guarded([&] {
        CanvasDrawingSession session(context, width, height);
        session.Clear(_clearColor);
        CanvasDrawEventArgs args{session};
        Draw.Raise(*this, args);
        session.Flush();
    });
}

void CanvasControl::OnResize(int width, int height)
{
    if (_removed) return;
    SizeChangedEventArgs args{_size, Size{static_cast<float>(width), static_cast<float>(height)}};
    _size = args.NewSize;
    Detail::Guarded([&] { SizeChanged.Raise(*this, args); });
}

} // namespace Kelvane::Platform
