#pragma once

#include "platform/ui/Point.h"
#include "platform/ui/PointerRoutedEventArgs.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <optional>

namespace Kelvane::Platform::Detail {

// The kind of device an event came from.
PointerDeviceType DeviceTypeOf(GdkEvent* event) noexcept;
// The event's position in the widget's pixels; none when the widget is not in a window.
std::optional<Point> PositionIn(GtkWidget* widget, GdkEvent* event) noexcept;
// The buttons in a modifier state.
void SetHeldButtons(PointerRoutedEventArgs& args, GdkModifierType state) noexcept;

} // namespace Kelvane::Platform::Detail
