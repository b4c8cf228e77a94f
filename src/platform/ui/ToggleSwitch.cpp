#include "platform/ui/ToggleSwitch.h"

#include "platform/ui/detail/Guarded.h"

namespace Kelvane::Platform {

ToggleSwitch::ToggleSwitch(Gtk::Switch& toggle) : FrameworkElement(toggle), _switch(toggle)
{
    Track(_switch.property_active().signal_changed().connect([this] {
        Detail::Guarded([this] {
            RoutedEventArgs args;
            Toggled.Raise(*this, args);
        });
    }));
}

bool ToggleSwitch::IsOn() const { return _switch.get_active(); }

void ToggleSwitch::SetIsOn(bool on) { _switch.set_active(on); }

} // namespace Kelvane::Platform
