#pragma once

#include "platform/ui/DependencyObject.h"

#include <gtkmm/widget.h>

#include <memory>
#include <utility>
#include <vector>

namespace Kelvane::Platform {

class Markup;

// One row as a list's item template builds it: the row's widget, the
// elements the list hands to its connector (each with its connection number),
// and whatever must live as long as the row.
class ListViewRow {
public:
    // `root` is the row's widget; `markup`, when the row was built from one,
    // is kept so that its elements live as long as the row.
    explicit ListViewRow(Gtk::Widget& root, std::shared_ptr<Markup> markup = nullptr);

    // The list calls its connector's Connect(connectionId, element) once the
    // row is in the list. The element must live as long as the row (an
    // element of the row's markup, or one passed to Keep).
    void Connect(int connectionId, DependencyObject& element);
    // Keeps an element made in code alive as long as the row.
    void Keep(std::shared_ptr<DependencyObject> element);

    Gtk::Widget& Root() const noexcept { return *_root; }
    const std::vector<std::pair<int, DependencyObject*>>& Connections() const noexcept { return _connections; }

private:
    Glib::RefPtr<Gtk::Widget> _root;
    std::shared_ptr<Markup> _markup;
    std::vector<std::pair<int, DependencyObject*>> _connections;
    std::vector<std::shared_ptr<DependencyObject>> _kept;
};

} // namespace Kelvane::Platform
