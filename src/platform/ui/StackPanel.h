#pragma once

#include "platform/events/Event.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/TappedRoutedEventArgs.h"
#include "platform/ui/UIElementCollection.h"

#include <gtkmm/widget.h>

namespace Kelvane::Platform {

// Over a GtkBox (vertical when made in code), or over the markup's
// "KelvaneWrapPanel", whose children wrap into rows.
class StackPanel final : public FrameworkElement {
public:
    static constexpr ElementKind StaticKind = ElementKind::StackPanel;

    StackPanel();
    explicit StackPanel(Gtk::Widget& container);
    ~StackPanel() override;

    ElementKind Kind() const noexcept override { return StaticKind; }

    UIElementCollection& Children() noexcept { return _children; }

    // A press and release of the primary button or a touch on the panel that
    // no child (such as a button) took.
    Event<StackPanel&, TappedRoutedEventArgs&> Tapped;

private:
    UIElementCollection _children;
};

} // namespace Kelvane::Platform
