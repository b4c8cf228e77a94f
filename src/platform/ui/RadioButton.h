#pragma once

#include "platform/ui/FrameworkElement.h"

#include <gtkmm/checkbutton.h>

#include <string>

namespace Kelvane::Platform {

// Over a GtkCheckButton in a group. Radio buttons appended to one stack panel
// with the same GroupName form a group: checking one unchecks the others.
class RadioButton final : public FrameworkElement {
public:
    static constexpr ElementKind StaticKind = ElementKind::RadioButton;

    RadioButton();
    explicit RadioButton(Gtk::CheckButton& button);

    ElementKind Kind() const noexcept override { return StaticKind; }

    std::string Content() const;
    void SetContent(const std::string& text);

    const std::string& GroupName() const noexcept { return _groupName; }
    void SetGroupName(std::string name) { _groupName = std::move(name); }

    bool IsChecked() const;
    void SetIsChecked(bool checked);

    // Joins the group of another radio button.
    void JoinGroup(RadioButton& other);

private:
    Gtk::CheckButton& _button;
    std::string _groupName;
};

} // namespace Kelvane::Platform
