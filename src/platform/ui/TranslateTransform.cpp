#include "platform/ui/TranslateTransform.h"

#include "platform/ui/detail/MarkupTypes.h"
#include "platform/ui/detail/WidgetStyle.h"

#include <gtk/gtk.h>

#include <stdexcept>

namespace Kelvane::Platform {

namespace {

Glib::RefPtr<Gtk::Widget> Hold(GtkWidget* widget)
{
    g_object_ref_sink(widget);
    return Glib::make_refptr_for_instance<Gtk::Widget>(Glib::wrap(widget));
}

} // namespace

TranslateTransform::TranslateTransform(GObject* object)
{
    if (!object || !G_TYPE_CHECK_INSTANCE_TYPE(object, Detail::TranslateTransformType())) {
        throw std::invalid_argument("Not a KelvaneTranslateTransform");
    }
    GtkWidget* target = nullptr;
    g_object_get(object, "target", &target, "x", &_x, "y", &_y, nullptr);
    if (!target) throw std::invalid_argument("A KelvaneTranslateTransform has no target");
    _target = Hold(target);
    g_object_unref(target);
    _object = G_OBJECT(g_object_ref(object));
    Apply();
}

TranslateTransform::TranslateTransform(Gtk::Widget& target)
    : _object(G_OBJECT(g_object_new(Detail::TranslateTransformType(), "target", target.gobj(), nullptr))),
      _target(Hold(target.gobj()))
{
}

TranslateTransform::~TranslateTransform()
{
    if (_provider) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        gtk_style_context_remove_provider(gtk_widget_get_style_context(_target->gobj()),
                                          GTK_STYLE_PROVIDER(_provider->gobj()));
#pragma GCC diagnostic pop
    }
    g_object_unref(_object);
}

void TranslateTransform::SetX(double x)
{
    if (x == _x) return;
    _x = x;
    g_object_set(_object, "x", x, nullptr);
    Apply();
}

void TranslateTransform::SetY(double y)
{
    if (y == _y) return;
    _y = y;
    g_object_set(_object, "y", y, nullptr);
    Apply();
}

void TranslateTransform::Apply()
{
    if (!_provider) {
        if (_x == 0 && _y == 0) return;
        _provider = Gtk::CssProvider::create();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        gtk_style_context_add_provider(gtk_widget_get_style_context(_target->gobj()),
                                       GTK_STYLE_PROVIDER(_provider->gobj()), GTK_STYLE_PROVIDER_PRIORITY_USER);
#pragma GCC diagnostic pop
    }
    // A transform moves the drawn widget and where it takes input, not its layout.
    _provider->load_from_data("* { transform: translate(" + Detail::WidgetStyle::CssNumber(_x) + "px, " +
                              Detail::WidgetStyle::CssNumber(_y) + "px); }");
}

} // namespace Kelvane::Platform
