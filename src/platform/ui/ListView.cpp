#include "platform/ui/ListView.h"

#include "platform/ui/detail/Guarded.h"
#include "platform/ui/detail/OwnedWidget.h"

#include <gtkmm/label.h>

#include <string>

namespace Kelvane::Platform {

ListView::ListView(Gtk::ListBox& list) : FrameworkElement(list), _list(list)
{
    _list.set_selection_mode(Gtk::SelectionMode::NONE);
    _list.set_activate_on_single_click(true);
    Track(_list.signal_row_activated().connect([this](Gtk::ListBoxRow* row) { OnRowActivated(row); }));
}

ListView::~ListView()
{
    // The rows' handlers reach into elements the rows own.
    while (Gtk::ListBoxRow* row = _list.get_row_at_index(0)) _list.remove(*row);
}

void ListView::SetItemTemplate(ItemTemplate itemTemplate) { _template = std::move(itemTemplate); }

void ListView::SetItemsSource(std::vector<std::any> items)
{
    while (Gtk::ListBoxRow* row = _list.get_row_at_index(0)) _list.remove(*row);
    _rows.clear();
    _items = std::move(items);
    _rows.reserve(_items.size());
    for (const std::any& item : _items) {
        if (_template) {
            _rows.push_back(_template(item));
        } else {
            const auto* text = std::any_cast<std::string>(&item);
            auto label = Detail::OwnedWidget<Gtk::Label>(gtk_label_new(text ? text->c_str() : ""));
            label->set_xalign(0);
            _rows.emplace_back(*label);
        }
        ListViewRow& row = _rows.back();
        _list.append(row.Root());
        if (Gtk::ListBoxRow* listRow = _list.get_row_at_index(static_cast<int>(_rows.size() - 1))) {
            listRow->set_activatable(_itemClickEnabled);
        }
    }
}

void ListView::SetIsItemClickEnabled(bool enabled)
{
    _itemClickEnabled = enabled;
    for (int i = 0; Gtk::ListBoxRow* row = _list.get_row_at_index(i); ++i) row->set_activatable(enabled);
}

void ListView::OnRowActivated(Gtk::ListBoxRow* row)
{
    if (!row || !_itemClickEnabled) return;
    const int index = row->get_index();
    if (index < 0 || static_cast<std::size_t>(index) >= _items.size()) return;
    Detail::Guarded([&] {
        // Handlers may replace the items, or unhook and hook themselves again.
        const std::any item = _items[static_cast<std::size_t>(index)];
        const Event<ListView&, ItemClickEventArgs&> handlers = ItemClick;
        ItemClickEventArgs args{item};
        handlers.Raise(*this, args);
    });
}

} // namespace Kelvane::Platform
