#pragma once

#include "platform/events/Event.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/RoutedEventArgs.h"

#include <gtkmm/switch.h>

namespace Kelvane::Platform {

// Over a GtkSwitch.
class ToggleSwitch final : public FrameworkElement {
public:
    static constexpr ElementKind StaticKind = ElementKind::ToggleSwitch;

    explicit ToggleSwitch(Gtk::Switch& toggle);

    ElementKind Kind() const noexcept override { return StaticKind; }

    bool IsOn() const;
    void SetIsOn(bool on);

    // Raised after every change of IsOn, by the user or by SetIsOn.
    Event<ToggleSwitch&, RoutedEventArgs&> Toggled;

private:
    Gtk::Switch& _switch;
};

} // namespace Kelvane::Platform
