#include "platform/ui/Rectangle.h"

#include "platform/ui/detail/Guarded.h"
#include "platform/ui/detail/PointerEvents.h"

#include <gtkmm/gestureclick.h>

namespace Kelvane::Platform {

Rectangle::Rectangle(Gtk::Widget& widget) : FrameworkElement(widget)
{
    auto click = Gtk::GestureClick::create();
    click->set_button(0);
    click->signal_pressed().connect([this, gesture = click.get()](int, double x, double y) {
        Detail::Guarded([&] {
            PointerRoutedEventArgs args;
            args.Position = Point{static_cast<float>(x), static_cast<float>(y)};
            if (GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(gesture->gobj()))) {
                args.Pointer.PointerDeviceType = Detail::DeviceTypeOf(event);
                Detail::SetHeldButtons(args, gdk_event_get_modifier_state(event));
            }
            switch (gesture->get_current_button()) {
            case GDK_BUTTON_PRIMARY: args.IsLeftButtonPressed = true; break;
            case GDK_BUTTON_MIDDLE: args.IsMiddleButtonPressed = true; break;
            case GDK_BUTTON_SECONDARY: args.IsRightButtonPressed = true; break;
            default: break;
            }
            PointerPressed.Raise(*this, args);
            if (args.Handled) gesture->set_state(Gtk::EventSequenceState::CLAIMED);
        });
    });
    AddController(click);
}

} // namespace Kelvane::Platform
