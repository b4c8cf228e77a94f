#pragma once

#include "platform/ui/DependencyObject.h"

#include <glib-object.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/widget.h>

namespace Kelvane::Platform {

// Moves its target widget by X, Y pixels without changing layout (a CSS
// transform on the target). In markup it is an object of class
// "KelvaneTranslateTransform" with the properties "target" (the widget's id)
// and optionally "x" and "y".
class TranslateTransform final : public DependencyObject {
public:
    static constexpr ElementKind StaticKind = ElementKind::TranslateTransform;

    // A KelvaneTranslateTransform of a markup; throws std::invalid_argument
    // for any other object or one without a target.
    explicit TranslateTransform(GObject* object);
    // Made in code.
    explicit TranslateTransform(Gtk::Widget& target);
    ~TranslateTransform() override;

    ElementKind Kind() const noexcept override { return StaticKind; }

    double X() const noexcept { return _x; }
    void SetX(double x);
    double Y() const noexcept { return _y; }
    void SetY(double y);

    Gtk::Widget& Target() const noexcept { return *_target; }

private:
    void Apply();

    GObject* _object = nullptr;
    Glib::RefPtr<Gtk::Widget> _target;
    Glib::RefPtr<Gtk::CssProvider> _provider;
    double _x = 0;
    double _y = 0;
};

} // namespace Kelvane::Platform
