#include "platform/ui/FrameworkElement.h"

#include "platform/ui/detail/WidgetStyle.h"

#include <cmath>
#include <limits>

namespace Kelvane::Platform {

namespace {

int ToPixels(double value) { return std::isfinite(value) ? static_cast<int>(std::lround(value)) : 0; }

} // namespace

FrameworkElement::FrameworkElement(Gtk::Widget& widget)
    : _width(std::numeric_limits<double>::quiet_NaN()), _height(std::numeric_limits<double>::quiet_NaN())
{
    g_object_ref_sink(widget.gobj());
    _widget = Glib::make_refptr_for_instance<Gtk::Widget>(&widget);
}

FrameworkElement::~FrameworkElement()
{
    for (sigc::connection& connection : _connections) connection.disconnect();
    for (const auto& controller : _controllers) _widget->remove_controller(controller);
}

void FrameworkElement::Track(sigc::connection connection) { _connections.push_back(connection); }

void FrameworkElement::AddController(const Glib::RefPtr<Gtk::EventController>& controller)
{
    _widget->add_controller(controller);
    _controllers.push_back(controller);
}

Platform::Visibility FrameworkElement::Visibility() const
{
    return _widget->get_visible() ? Visibility::Visible : Visibility::Collapsed;
}

void FrameworkElement::SetVisibility(Platform::Visibility visibility)
{
    _widget->set_visible(visibility == Visibility::Visible);
}

bool FrameworkElement::IsEnabled() const { return _widget->get_sensitive(); }

void FrameworkElement::SetIsEnabled(bool enabled) { _widget->set_sensitive(enabled); }

double FrameworkElement::Opacity() const { return _widget->get_opacity(); }

void FrameworkElement::SetOpacity(double opacity) { _widget->set_opacity(opacity); }

Thickness FrameworkElement::Margin() const
{
    return Thickness{static_cast<double>(_widget->get_margin_start()), static_cast<double>(_widget->get_margin_top()),
                     static_cast<double>(_widget->get_margin_end()), static_cast<double>(_widget->get_margin_bottom())};
}

void FrameworkElement::SetMargin(Thickness margin)
{
    _widget->set_margin_start(ToPixels(margin.Left));
    _widget->set_margin_top(ToPixels(margin.Top));
    _widget->set_margin_end(ToPixels(margin.Right));
    _widget->set_margin_bottom(ToPixels(margin.Bottom));
}

void FrameworkElement::SetWidth(double width)
{
    _width = width;
    ApplySizeRequest();
}

void FrameworkElement::SetHeight(double height)
{
    _height = height;
    ApplySizeRequest();
}

void FrameworkElement::ApplySizeRequest()
{
    const int width = std::isfinite(_width) && _width >= 0 ? ToPixels(_width) : -1;
    const int height = std::isfinite(_height) && _height >= 0 ? ToPixels(_height) : -1;
    _widget->set_size_request(width, height);
}

double FrameworkElement::ActualWidth() const { return _widget->get_width(); }

double FrameworkElement::ActualHeight() const { return _widget->get_height(); }

void FrameworkElement::SetStyle(std::string_view property, std::string value)
{
    if (!_style) {
        if (value.empty()) return;
        _style = std::make_unique<Detail::WidgetStyle>(*_widget);
    }
    _style->Set(property, std::move(value));
}

} // namespace Kelvane::Platform
