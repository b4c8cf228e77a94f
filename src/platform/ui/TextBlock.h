#pragma once

#include "platform/canvas/FontWeight.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/SolidColorBrush.h"
#include "platform/ui/TextWrapping.h"

#include <gtkmm/label.h>

#include <string>

namespace Kelvane::Platform {

// Over a GtkLabel. Colour, size and weight are set as the label's own CSS.
class TextBlock final : public FrameworkElement {
public:
    static constexpr ElementKind StaticKind = ElementKind::TextBlock;

    TextBlock();
    explicit TextBlock(Gtk::Label& label);

    ElementKind Kind() const noexcept override { return StaticKind; }

    std::string Text() const;
    void SetText(const std::string& text);

    // Unset until set: the theme's text colour.
    SolidColorBrush Foreground() const noexcept { return _foreground; }
    void SetForeground(SolidColorBrush brush);

    // In pixels; 0 (the default) keeps the theme's size.
    double FontSize() const noexcept { return _fontSize; }
    void SetFontSize(double pixels);

    Platform::FontWeight FontWeight() const noexcept { return _fontWeight; }
    void SetFontWeight(Platform::FontWeight weight);

    Platform::TextWrapping TextWrapping() const;
    void SetTextWrapping(Platform::TextWrapping wrapping);

private:
    Gtk::Label& _label;
    SolidColorBrush _foreground;
    double _fontSize = 0;
    Platform::FontWeight _fontWeight;
};

} // namespace Kelvane::Platform
