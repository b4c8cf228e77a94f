#pragma once

#include "platform/events/Event.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/ItemClickEventArgs.h"
#include "platform/ui/ListViewRow.h"

#include <gtkmm/listbox.h>

#include <any>
#include <cstddef>
#include <functional>
#include <vector>

namespace Kelvane::Platform {

// Over a GtkListBox: one row per item of ItemsSource, each built by the item
// template. Rows are realised when the items are set.
class ListView final : public FrameworkElement {
public:
    static constexpr ElementKind StaticKind = ElementKind::ListView;

    using ItemTemplate = std::function<ListViewRow(const std::any& item)>;

    explicit ListView(Gtk::ListBox& list);
    ~ListView() override;

    ElementKind Kind() const noexcept override { return StaticKind; }

    // Builds the rows of later items (set it before ItemsSource); the template
    // hooks the row's handlers. Without a template a row shows an item that
    // holds a std::string as a label, and nothing for any other item.
    void SetItemTemplate(ItemTemplate itemTemplate);

    const std::vector<std::any>& ItemsSource() const noexcept { return _items; }
    // Replaces every row; an empty list shows nothing.
    void SetItemsSource(std::vector<std::any> items);
    template <class T>
    void SetItemsSource(const std::vector<T>& items)
    {
        SetItemsSource(std::vector<std::any>(items.begin(), items.end()));
    }

    // ItemClick is raised only while this is true (false at first).
    bool IsItemClickEnabled() const noexcept { return _itemClickEnabled; }
    void SetIsItemClickEnabled(bool enabled);

    // The realised rows, one per item, in order.
    std::size_t RowCount() const noexcept { return _rows.size(); }
    const ListViewRow& Row(std::size_t index) const { return _rows.at(index); }

    Event<ListView&, ItemClickEventArgs&> ItemClick;

private:
    void OnRowActivated(Gtk::ListBoxRow* row);

    Gtk::ListBox& _list;
    ItemTemplate _template;
    std::vector<std::any> _items;
    std::vector<ListViewRow> _rows;
    bool _itemClickEnabled = false;
};

} // namespace Kelvane::Platform
