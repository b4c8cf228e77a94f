#include "platform/ui/UIElementCollection.h"

#include "platform/ui/RadioButton.h"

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
    _box.append(element->Widget());
    _elements.push_back(std::move(element));
}

void UIElementCollection::Clear()
{
    while (Gtk::Widget* child = _box.get_first_child()) _box.remove(*child);
    _elements.clear();
}

std::size_t UIElementCollection::Size() const
{
    std::size_t count = 0;
    for (const Gtk::Widget* child = _box.get_first_child(); child; child = child->get_next_sibling()) ++count;
    return count;
}

} // namespace Kelvane::Platform
