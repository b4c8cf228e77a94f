#include "platform/ui/Button.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Markup.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"
#include "support/GtkTest.h"

#include <string>
#include <utility>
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

// Records connections as a page's Connect would receive them.
class RecordingConnector final : public IComponentConnector {
public:
    void Connect(int connectionId, DependencyObject& target) override
    {
        const auto* tag = std::any_cast<std::string>(&target.Tag());
        Connections.emplace_back(connectionId, tag ? *tag : std::string());
        if (connectionId == 47) {
            ElementCast<Button>(target).Click += [this](Button& sender, RoutedEventArgs&) {
                Used.push_back(std::any_cast<std::string>(sender.Tag()));
            };
        }
    }

    std::vector<std::pair<int, std::string>> Connections;
    std::vector<std::string> Used;
};

class ListViewTest : public Kelvane::Testing::GtkTest {
protected:
    void SetUp() override
    {
        GtkTest::SetUp();
        _list = std::make_unique<ListView>(*Glib::wrap(GTK_LIST_BOX(gtk_list_box_new())));
    }

    void UseRowTemplate()
    {
        _list->SetItemTemplate(
            [](const std::any& item) {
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
                ListViewRow row(panel.Widget(), markup);
                row.Connect(46, panel);
                row.Connect(47, use);
                row.Connect(48, remove);
                return row;
            },
            &_connector);
    }

    Gtk::ListBoxRow* GtkRow(int index) { return static_cast<Gtk::ListBox&>(_list->Widget()).get_row_at_index(index); }

    std::unique_ptr<ListView> _list;
    RecordingConnector _connector;
};

TEST_F(ListViewTest, EachRealisedRowConnectsItsElementsWithTheRowsMapId)
{
    UseRowTemplate();
    _list->SetItemsSource(std::vector<MapItem>{{"germany", "Germany"}, {"chile", "Chile"}});
    ASSERT_EQ(_list->RowCount(), 2u);
    const std::vector<std::pair<int, std::string>> expected = {
        {46, "germany"}, {47, "germany"}, {48, "germany"}, {46, "chile"}, {47, "chile"}, {48, "chile"}};
    EXPECT_EQ(_connector.Connections, expected);

    // The second row's Use button works on the second map, whatever is selected.
    auto* use = dynamic_cast<Button*>(_list->Row(1).Connections()[1].second);
    ASSERT_NE(use, nullptr);
    g_signal_emit_by_name(use->Widget().gobj(), "clicked");
    EXPECT_EQ(_connector.Used, std::vector<std::string>{"chile"});

    // New items: new rows, connected again; the old ones are gone.
    _connector.Connections.clear();
    _list->SetItemsSource(std::vector<MapItem>{{"liechtenstein", "Liechtenstein"}});
    EXPECT_EQ(_list->RowCount(), 1u);
    EXPECT_EQ(GtkRow(1), nullptr);
    EXPECT_EQ(_connector.Connections.size(), 3u);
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
