#include "platform/ui/Border.h"

#include "platform/ui/detail/OwnedWidget.h"
#include "platform/ui/detail/WidgetStyle.h"

namespace Kelvane::Platform {

Border::Border() : Border(*Detail::OwnedWidget<Gtk::Widget>(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0))) {}

Border::Border(Gtk::Widget& widget) : FrameworkElement(widget) {}

void Border::SetBackground(SolidColorBrush brush)
{
    _background = brush;
    SetStyle("background-color", Detail::WidgetStyle::CssColor(brush.Color));
}

void Border::SetCornerRadius(double pixels)
{
    _cornerRadius = pixels > 0 ? pixels : 0;
    SetStyle("border-radius", Detail::WidgetStyle::CssNumber(_cornerRadius) + "px");
}

} // namespace Kelvane::Platform
