#pragma once

#include "platform/ui/FrameworkElement.h"

#include <gtkmm/widget.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace Kelvane::Platform {

// The children of a stack panel: a GtkBox, or the markup's wrapping panel.
// Elements appended here are kept alive by the collection until they are
// removed.
class UIElementCollection {
public:
    explicit UIElementCollection(Gtk::Widget& container) : _container(container) {}
    UIElementCollection(const UIElementCollection&) = delete;
    UIElementCollection& operator=(const UIElementCollection&) = delete;

    // Radio buttons appended with the group name of a radio button already
    // here join its group.
    void Append(std::shared_ptr<FrameworkElement> element);
    // Removes every child widget, also those the markup put there.
    void Clear();
    // The number of child widgets.
    std::size_t Size() const;
    // The elements appended through this collection, in order.
    const std::vector<std::shared_ptr<FrameworkElement>>& Elements() const noexcept { return _elements; }

private:
    Gtk::Widget& _container;
    std::vector<std::shared_ptr<FrameworkElement>> _elements;
};

} // namespace Kelvane::Platform
