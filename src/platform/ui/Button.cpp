#include "platform/ui/Button.h"

#include "platform/ui/detail/Guarded.h"
#include "platform/ui/detail/OwnedWidget.h"

namespace Kelvane::Platform {

Button::Button() : Button(*Detail::OwnedWidget<Gtk::Button>(gtk_button_new())) {}

Button::Button(Gtk::Button& button) : FrameworkElement(button), _button(button)
{
    Track(_button.signal_clicked().connect([this] {
        Detail::Guarded([this] {
            RoutedEventArgs args;
            Click.Raise(*this, args);
        });
    }));
}

std::string Button::Content() const { return _button.get_label(); }

void Button::SetContent(const std::string& text) { _button.set_label(text); }

} // namespace Kelvane::Platform
