#pragma once

#include "platform/ui/FrameworkElement.h"

namespace Kelvane::Platform {

// A panel of the page: any container widget (a GtkGrid, GtkBox, GtkOverlay...).
class Grid final : public FrameworkElement {
public:
    static constexpr ElementKind StaticKind = ElementKind::Grid;

    explicit Grid(Gtk::Widget& widget);

    ElementKind Kind() const noexcept override { return StaticKind; }
};

} // namespace Kelvane::Platform
