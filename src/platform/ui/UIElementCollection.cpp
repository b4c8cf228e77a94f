#include "platform/ui/UIElementCollection.h"

#include "platform/ui/RadioButton.h"

#include <gtk/gtk.h>

namespace Kelvane::Platform {

void UIElementCollection::Append(std::shared_ptr<FrameworkElement> element)
{
    if (!element) return;
    if (element->Kind() == ElementKind::RadioButton) {
        auto& radio = static_cast<RadioButton&>(*element);
        if (!radio.GroupName().empty()) {
            for (const auto& other : _elements) {
                if (other->Kind() != ElementKind::RadioButton) continue;
                auto& sibling = static_cast<RadioButton&>(*other);
                if (sibling.GroupName() == radio.GroupName()) {
                    radio.JoinGroup(sibling);
                    break;
                }
            }
        }
    }
    GtkWidget* child = element->Widget().gobj();
    if (GTK_IS_BOX(_container.gobj())) {
        gtk_box_append(GTK_BOX(_container.gobj()), child);
    } else {
        gtk_widget_set_parent(child, _container.gobj());
    }
    _elements.push_back(std::move(element));
}

void UIElementCollection::Clear()
{
    while (GtkWidget* child = gtk_widget_get_first_child(_container.gobj())) {
        if (GTK_IS_BOX(_container.gobj())) {
            gtk_box_remove(GTK_BOX(_container.gobj()), child);
        } else {
            gtk_widget_unparent(child);
        }
    }
    _elements.clear();
}

std::size_t UIElementCollection::Size() const
{
    std::size_t count = 0;
    for (const Gtk::Widget* child = _container.get_first_child(); child; child = child->get_next_sibling()) ++count;
    return count;
}

} // namespace Kelvane::Platform
