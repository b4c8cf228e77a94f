#include "platform/ui/RadioButton.h"

#include "platform/ui/detail/OwnedWidget.h"

namespace Kelvane::Platform {

RadioButton::RadioButton() : RadioButton(*Detail::OwnedWidget<Gtk::CheckButton>(gtk_check_button_new())) {}

RadioButton::RadioButton(Gtk::CheckButton& button) : FrameworkElement(button), _button(button) {}

std::string RadioButton::Content() const { return _button.get_label(); }

void RadioButton::SetContent(const std::string& text) { _button.set_label(text); }

bool RadioButton::IsChecked() const { return _button.get_active(); }

void RadioButton::SetIsChecked(bool checked) { _button.set_active(checked); }

void RadioButton::JoinGroup(RadioButton& other) { _button.set_group(other._button); }

} // namespace Kelvane::Platform
