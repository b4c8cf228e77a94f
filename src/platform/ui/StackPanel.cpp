#include "platform/ui/StackPanel.h"

#include "platform/ui/detail/Guarded.h"
#include "platform/ui/detail/OwnedWidget.h"

#include <gtkmm/box.h>
#include <gtkmm/gestureclick.h>

namespace Kelvane::Platform {

StackPanel::StackPanel() : StackPanel(*Detail::OwnedWidget<Gtk::Box>(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0))) {}

StackPanel::StackPanel(Gtk::Widget& container) : FrameworkElement(container), _children(container)
{
    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_PRIMARY);
    click->signal_released().connect([this](int, double x, double y) {
        // A release outside the panel is no tap.
        if (x < 0 || y < 0 || x > Widget().get_width() || y > Widget().get_height()) return;
        Detail::Guarded([&] {
            TappedRoutedEventArgs args{Point{static_cast<float>(x), static_cast<float>(y)}};
            Tapped.Raise(*this, args);
        });
    });
    AddController(click);
}

StackPanel::~StackPanel() = default;

} // namespace Kelvane::Platform
