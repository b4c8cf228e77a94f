#pragma once

#include "platform/ui/FrameworkElement.h"
#include "platform/ui/SolidColorBrush.h"

#include <optional>

namespace Kelvane::Platform {

// A box with a background and rounded corners (a GtkBox when made in code).
class Border final : public FrameworkElement {
public:
    static constexpr ElementKind StaticKind = ElementKind::Border;

    Border();
    explicit Border(Gtk::Widget& widget);

    ElementKind Kind() const noexcept override { return StaticKind; }

    // None until set: the markup's look.
    std::optional<SolidColorBrush> Background() const noexcept { return _background; }
    void SetBackground(SolidColorBrush brush);

    double CornerRadius() const noexcept { return _cornerRadius; }
    void SetCornerRadius(double pixels);

private:
    std::optional<SolidColorBrush> _background;
    double _cornerRadius = 0;
};

} // namespace Kelvane::Platform
