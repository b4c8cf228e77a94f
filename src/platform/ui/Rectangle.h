#pragma once

#include "platform/events/Event.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/PointerRoutedEventArgs.h"

namespace Kelvane::Platform {

// A plain area (any widget, its look from the markup's CSS) that reports presses.
class Rectangle final : public FrameworkElement {
public:
    static constexpr ElementKind StaticKind = ElementKind::Rectangle;

    explicit Rectangle(Gtk::Widget& widget);

    ElementKind Kind() const noexcept override { return StaticKind; }

    // Any button, touch or pen press on the area.
    Event<Rectangle&, PointerRoutedEventArgs&> PointerPressed;
};

} // namespace Kelvane::Platform
