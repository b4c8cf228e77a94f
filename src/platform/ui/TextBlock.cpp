#include "platform/ui/TextBlock.h"

#include "platform/ui/detail/OwnedWidget.h"
#include "platform/ui/detail/WidgetStyle.h"

namespace Kelvane::Platform {

TextBlock::TextBlock() : TextBlock(*Detail::OwnedWidget<Gtk::Label>(gtk_label_new(nullptr)))
{
    // Text made in code starts at the left, as a text block does.
    _label.set_xalign(0);
}

TextBlock::TextBlock(Gtk::Label& label) : FrameworkElement(label), _label(label) {}

std::string TextBlock::Text() const { return _label.get_text(); }

void TextBlock::SetText(const std::string& text) { _label.set_text(text); }

void TextBlock::SetForeground(SolidColorBrush brush)
{
    _foreground = brush;
    SetStyle("color", Detail::WidgetStyle::CssColor(brush.Color));
}

void TextBlock::SetFontSize(double pixels)
{
    _fontSize = pixels > 0 ? pixels : 0;
    SetStyle("font-size", _fontSize > 0 ? Detail::WidgetStyle::CssNumber(_fontSize) + "px" : std::string());
}

void TextBlock::SetFontWeight(Platform::FontWeight weight)
{
    _fontWeight = weight;
    SetStyle("font-weight", std::to_string(weight.Weight));
}

Platform::TextWrapping TextBlock::TextWrapping() const
{
    return _label.get_wrap() ? TextWrapping::Wrap : TextWrapping::NoWrap;
}

void TextBlock::SetTextWrapping(Platform::TextWrapping wrapping)
{
    const bool wrap = wrapping == TextWrapping::Wrap;
    _label.set_wrap(wrap);
    if (wrap) _label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
}

} // namespace Kelvane::Platform
