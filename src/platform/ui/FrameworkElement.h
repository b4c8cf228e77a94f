#pragma once

#include "platform/ui/DependencyObject.h"
#include "platform/ui/Thickness.h"
#include "platform/ui/Visibility.h"

#include <gtkmm/eventcontroller.h>
#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvane::Platform {

namespace Detail {
class WidgetStyle;
}

// An element that is a GTK widget. The wrapper holds a reference on the
// widget, so the widget lives at least as long as the wrapper; the wrapper
// must not outlive the UI thread's use of it. UI thread only.
class FrameworkElement : public DependencyObject {
public:
    ~FrameworkElement() override;

    Gtk::Widget& Widget() const noexcept { return *_widget; }

    Platform::Visibility Visibility() const;
    void SetVisibility(Platform::Visibility visibility);

    bool IsEnabled() const;
    void SetIsEnabled(bool enabled);

    double Opacity() const;
    void SetOpacity(double opacity);

    // Whole pixels; fractions are rounded.
    Thickness Margin() const;
    void SetMargin(Thickness margin);

    // The requested size in pixels; NaN (the default) lets layout decide.
    double Width() const noexcept { return _width; }
    void SetWidth(double width);
    double Height() const noexcept { return _height; }
    void SetHeight(double height);

    // The size layout gave the element (0 before its first layout).
    double ActualWidth() const;
    double ActualHeight() const;

protected:
    // Takes a reference on the widget (sinking a floating one).
    explicit FrameworkElement(Gtk::Widget& widget);

    // One CSS declaration of this widget alone, e.g. ("color", "rgba(...)");
    // an empty value removes it.
    void SetStyle(std::string_view property, std::string value);

    // Signal handlers and controllers that reach into the wrapper: undone
    // when the wrapper goes, since the widget may live on.
    void Track(sigc::connection connection);
    void AddController(const Glib::RefPtr<Gtk::EventController>& controller);

private:
    void ApplySizeRequest();

    Glib::RefPtr<Gtk::Widget> _widget;
    std::unique_ptr<Detail::WidgetStyle> _style;
    std::vector<sigc::connection> _connections;
    std::vector<Glib::RefPtr<Gtk::EventController>> _controllers;
    double _width;
    double _height;
};

} // namespace Kelvane::Platform
