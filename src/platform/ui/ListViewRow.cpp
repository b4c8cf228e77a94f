#include "platform/ui/ListViewRow.h"

#include "platform/ui/Markup.h"

namespace Kelvane::Platform {

ListViewRow::ListViewRow(Gtk::Widget& root, std::shared_ptr<Markup> markup) : _markup(std::move(markup))
{
    g_object_ref_sink(root.gobj());
    _root = Glib::make_refptr_for_instance<Gtk::Widget>(&root);
}

void ListViewRow::Connect(int connectionId, DependencyObject& element)
{
    _connections.emplace_back(connectionId, &element);
}

void ListViewRow::Keep(std::shared_ptr<DependencyObject> element) { _kept.push_back(std::move(element)); }

} // namespace Kelvane::Platform
