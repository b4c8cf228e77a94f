#pragma once

#include "platform/ui/DependencyObject.h"

#include <gtkmm/widget.h>

#include <memory>
#include <string>
#include <vector>

namespace Kelvane::Platform {

class Markup;

// One row as a list's item template builds it: the row's widget, the markup
// it was built from, and whatever must live as long as the row.
class ListViewRow {
public:
    // `root` is the row's widget; `markup`, when the row was built from one,
    // is kept so that its elements live as long as the row.
    explicit ListViewRow(Gtk::Widget& root, std::shared_ptr<Markup> markup = nullptr);

    // Keeps an element made in code alive as long as the row.
    void Keep(std::shared_ptr<DependencyObject> element);

    Gtk::Widget& Root() const noexcept { return *_root; }

    // The element of the row's markup named `name`, as Markup::Element gives
    // it; throws std::logic_error for a row built without a markup.
    DependencyObject& Element(ElementKind kind, const std::string& name) const;
    template <class T>
    T& Get(const std::string& name) const
    {
        return static_cast<T&>(Element(T::StaticKind, name));
    }

private:
    Glib::RefPtr<Gtk::Widget> _root;
    std::shared_ptr<Markup> _markup;
    std::vector<std::shared_ptr<DependencyObject>> _kept;
};

} // namespace Kelvane::Platform
