#include "platform/ui/Button.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Markup.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"
#include "support/GtkTest.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace Kelvane::Platform {
namespace {

constexpr const char* RowDocument = R"(<interface>
  <object class="GtkBox" id="MapItemPanel">
    <child><object class="GtkLabel" id="TxtName"/></child>
    <child><object class="GtkButton" id="BtnUseMap"><property name="label">Use</property></object></child>
    <child><object class="GtkButton" id="BtnDeleteMap"><property name="label">Delete</property></object></child>
  </object>
</interface>)";

struct MapItem {
    std::string Id;
    std::string Name;
};

class ListViewTest : public Kelvane::Testing::GtkTest {
protected:
    void SetUp() override
    {
        GtkTest::SetUp();
        _list = std::make_unique<ListView>(*Glib::wrap(GTK_LIST_BOX(gtk_list_box_new())));
    }

    // As a page's row template does: the row's elements by name, the map id
    // in their tags, and the Use button's handler hooked on the row.
    void UseRowTemplate()
    {
        _list->SetItemTemplate([this](const std::any& item) {
            const auto& map = std::any_cast<const MapItem&>(item);
            std::shared_ptr<Markup> markup = Markup::LoadFromString(RowDocument);
            auto& panel = markup->Get<StackPanel>("MapItemPanel");
            auto& use = markup->Get<Button>("BtnUseMap");
            auto& remove = markup->Get<Button>("BtnDeleteMap");
            markup->Get<TextBlock>("TxtName").SetText(map.Name);
            for (DependencyObject* element : {static_cast<DependencyObject*>(&panel),
                                              static_cast<DependencyObject*>(&use),
                                              static_cast<DependencyObject*>(&remove)}) {
                element->SetTag(map.Id);
            }
            use.Click += [this](Button& sender, RoutedEventArgs&) {
                _used.push_back(std::any_cast<std::string>(sender.Tag()));
            };
            ++_built;
            return ListViewRow(panel.Widget(), markup);
        });
    }

    Gtk::ListBoxRow* GtkRow(int index) { return static_cast<Gtk::ListBox&>(_list->Widget()).get_row_at_index(index); }

    std::string RowTag(std::size_t row, const std::string& name)
    {
        return std::any_cast<std::string>(_list->Row(row).Get<Button>(name).Tag());
    }

    std::unique_ptr<ListView> _list;
    int _built = 0;
    std::vector<std::string> _used;
};

TEST_F(ListViewTest, EachRealisedRowKeepsItsElementsWithTheRowsMapId)
{
    UseRowTemplate();
    _list->SetItemsSource(std::vector<MapItem>{{"germany", "Germany"}, {"chile", "Chile"}});
    ASSERT_EQ(_list->RowCount(), 2u);
    EXPECT_EQ(_built, 2);
    for (const char* name : {"BtnUseMap", "BtnDeleteMap"}) {
        EXPECT_EQ(RowTag(0, name), "germany") << name;
        EXPECT_EQ(RowTag(1, name), "chile") << name;
    }
    EXPECT_EQ(std::any_cast<std::string>(_list->Row(1).Get<StackPanel>("MapItemPanel").Tag()), "chile");
    EXPECT_THROW(_list->Row(1).Get<StackPanel>("BtnUseMap"), std::invalid_argument);

    // The second row's Use button works on the second map, whatever is selected.
    g_signal_emit_by_name(_list->Row(1).Get<Button>("BtnUseMap").Widget().gobj(), "clicked");
    EXPECT_EQ(_used, std::vector<std::string>{"chile"});

    // New items: new rows; the old ones are gone.
    _list->SetItemsSource(std::vector<MapItem>{{"liechtenstein", "Liechtenstein"}});
    EXPECT_EQ(_list->RowCount(), 1u);
    EXPECT_EQ(_built, 3);
    EXPECT_EQ(GtkRow(1), nullptr);
    EXPECT_EQ(RowTag(0, "BtnUseMap"), "liechtenstein");
    _list->SetItemsSource({});
    EXPECT_EQ(GtkRow(0), nullptr);
}

TEST_F(ListViewTest, ItemClickCarriesTheItemAndOnlyWhileEnabled)
{
    _list->SetItemsSource(std::vector<std::string>{"europe", "asia"});
    std::vector<std::string> clicked;
    _list->ItemClick += [&](ListView& sender, ItemClickEventArgs& args) {
        clicked.push_back(std::any_cast<std::string>(args.ClickedItem));
        // A drill-down replaces the list from inside the click.
        sender.SetItemsSource(std::vector<std::string>{"germany"});
    };
    g_signal_emit_by_name(_list->Widget().gobj(), "row-activated", GtkRow(1)->gobj());
    EXPECT_TRUE(clicked.empty());

    _list->SetIsItemClickEnabled(true);
    g_signal_emit_by_name(_list->Widget().gobj(), "row-activated", GtkRow(1)->gobj());
    EXPECT_EQ(clicked, std::vector<std::string>{"asia"});
    EXPECT_EQ(_list->ItemsSource().size(), 1u);
}

} // namespace
} // namespace Kelvane::Platform
