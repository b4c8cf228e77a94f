#pragma once

#include "platform/events/Event.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/RoutedEventArgs.h"

#include <gtkmm/button.h>

#include <string>

namespace Kelvane::Platform {

// Over a GtkButton.
class Button final : public FrameworkElement {
public:
    static constexpr ElementKind StaticKind = ElementKind::Button;

    Button();
    explicit Button(Gtk::Button& button);

    ElementKind Kind() const noexcept override { return StaticKind; }

    // The button's label. (A button whose child is some other widget, such as
    // a glyph text block, answers "" and SetContent replaces that child.)
    std::string Content() const;
    void SetContent(const std::string& text);

    Event<Button&, RoutedEventArgs&> Click;

private:
    Gtk::Button& _button;
};

} // namespace Kelvane::Platform
