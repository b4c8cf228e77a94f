#pragma once

#include "platform/canvas/Color.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/widget.h>

#include <map>
#include <string>
#include <string_view>

namespace Kelvane::Platform::Detail {

// CSS of one widget alone: declarations kept by property and loaded into a
// provider on that widget's style context, above the application's CSS.
class WidgetStyle {
public:
    explicit WidgetStyle(Gtk::Widget& widget);
    ~WidgetStyle();
    WidgetStyle(const WidgetStyle&) = delete;
    WidgetStyle& operator=(const WidgetStyle&) = delete;

    // An empty value removes the declaration.
    void Set(std::string_view property, std::string value);

    // "rgba(r,g,b,a)" in the C locale whatever the process's locale.
    static std::string CssColor(Color color);
    // A number for CSS, with a point as decimal separator.
    static std::string CssNumber(double value);

private:
    Gtk::Widget& _widget;
    Glib::RefPtr<Gtk::CssProvider> _provider;
    std::map<std::string, std::string, std::less<>> _declarations;
};

} // namespace Kelvane::Platform::Detail
