#include "platform/ui/detail/WidgetStyle.h"

#include <gtk/gtk.h>

#include <array>
#include <charconv>

namespace Kelvane::Platform::Detail {

// The per-widget style context is the only way to style one widget alone
// without giving it a name or class that the application's CSS might match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

WidgetStyle::WidgetStyle(Gtk::Widget& widget) : _widget(widget), _provider(Gtk::CssProvider::create())
{
    gtk_style_context_add_provider(gtk_widget_get_style_context(_widget.gobj()),
                                   GTK_STYLE_PROVIDER(_provider->gobj()), GTK_STYLE_PROVIDER_PRIORITY_USER);
}

WidgetStyle::~WidgetStyle()
{
    gtk_style_context_remove_provider(gtk_widget_get_style_context(_widget.gobj()),
                                      GTK_STYLE_PROVIDER(_provider->gobj()));
}

#pragma GCC diagnostic pop

void WidgetStyle::Set(std::string_view property, std::string value)
{
    const auto found = _declarations.find(property);
    if (value.empty()) {
        if (found == _declarations.end()) return;
        _declarations.erase(found);
    } else if (found != _declarations.end()) {
        if (found->second == value) return;
        found->second = std::move(value);
    } else {
        _declarations.emplace(std::string(property), std::move(value));
    }
    std::string css = "* {";
    for (const auto& [name, text] : _declarations) css += " " + name + ": " + text + ";";
    css += " }";
    _provider->load_from_data(css);
}

std::string WidgetStyle::CssNumber(double value)
{
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 3);
    return std::string(buffer.data(), result.ptr);
}

std::string WidgetStyle::CssColor(Color color)
{
    return "rgba(" + std::to_string(color.R) + "," + std::to_string(color.G) + "," + std::to_string(color.B) + "," +
           CssNumber(color.A / 255.0) + ")";
}

} // namespace Kelvane::Platform::Detail
