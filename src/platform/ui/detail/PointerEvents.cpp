#include "platform/ui/detail/PointerEvents.h"

#include <cmath>

namespace Kelvane::Platform::Detail {

PointerDeviceType DeviceTypeOf(GdkEvent* event) noexcept
{
    GdkDevice* device = gdk_event_get_device(event);
    if (!device) return PointerDeviceType::Mouse;
    switch (gdk_device_get_source(device)) {
    case GDK_SOURCE_PEN: return PointerDeviceType::Pen;
    case GDK_SOURCE_TOUCHSCREEN: return PointerDeviceType::Touch;
    default: return PointerDeviceType::Mouse;
    }
}

std::optional<Point> PositionIn(GtkWidget* widget, GdkEvent* event) noexcept
{
    double x = 0;
    double y = 0;
    // Some events (a wheel step on X11) come with NaN for a position.
    if (!gdk_event_get_position(event, &x, &y) || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    GtkNative* native = gtk_widget_get_native(widget);
    if (!native) return std::nullopt;
    // Event positions are in surface pixels, which include client-side
    // decorations around the native widget.
    double surfaceX = 0;
    double surfaceY = 0;
    gtk_native_get_surface_transform(native, &surfaceX, &surfaceY);
    double widgetX = 0;
    double widgetY = 0;
    if (!gtk_widget_translate_coordinates(GTK_WIDGET(native), widget, x - surfaceX, y - surfaceY, &widgetX, &widgetY)) {
        return std::nullopt;
    }
    return Point{static_cast<float>(widgetX), static_cast<float>(widgetY)};
}

void SetHeldButtons(PointerRoutedEventArgs& args, GdkModifierType state) noexcept
{
    args.IsLeftButtonPressed = (state & GDK_BUTTON1_MASK) != 0;
    args.IsMiddleButtonPressed = (state & GDK_BUTTON2_MASK) != 0;
    args.IsRightButtonPressed = (state & GDK_BUTTON3_MASK) != 0;
}

} // namespace Kelvane::Platform::Detail
