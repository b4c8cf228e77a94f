#include "platform/ui/ListViewRow.h"

#include "platform/ui/Markup.h"

#include <stdexcept>

namespace Kelvane::Platform {

ListViewRow::ListViewRow(Gtk::Widget& root, std::shared_ptr<Markup> markup) : _markup(std::move(markup))
{
    g_object_ref_sink(root.gobj());
    _root = Glib::make_refptr_for_instance<Gtk::Widget>(&root);
}

DependencyObject& ListViewRow::Element(ElementKind kind, const std::string& name) const
{
    if (!_markup) throw std::logic_error("The row was not built from a markup");
    return _markup->Element(kind, name);
}

void ListViewRow::Keep(std::shared_ptr<DependencyObject> element) { _kept.push_back(std::move(element)); }

} // namespace Kelvane::Platform
