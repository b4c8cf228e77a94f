#include "platform/ui/Button.h"
#include "platform/ui/CanvasControl.h"
#include "platform/ui/Markup.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/ToggleSwitch.h"
#include "platform/ui/TranslateTransform.h"
#include "support/GtkTest.h"

#include <stdexcept>
#include <string>

namespace Kelvane::Platform {
namespace {

constexpr const char* Document = R"(<interface>
  <object class="GtkBox" id="Root">
    <child><object class="GtkDrawingArea" id="MapCanvas"/></child>
    <child><object class="GtkButton" id="BtnZoomIn"><property name="label">+</property></object></child>
    <child><object class="GtkLabel" id="TxtZoom"/></child>
    <child><object class="GtkBox" id="MapManagerPanel"/></child>
    <child><object class="GtkBox" id="BatchDotsPanel"/></child>
    <child><object class="GtkSwitch" id="TglKeepDisplayOn"/></child>
    <child><object class="GtkListBox" id="LvMyMaps"/></child>
    <child><object class="GtkProgressBar" id="DownloadProgressBar"/></child>
    <child><object class="GtkBox" id="MenuScrim"/></child>
    <child><object class="GtkBox" id="SideMenu"/></child>
  </object>
  <object class="KelvaneTranslateTransform" id="MenuTransform">
    <property name="target">SideMenu</property>
    <property name="y">400</property>
  </object>
  <object class="KelvaneStoryboard" id="MenuSlideIn">
    <property name="target">MenuTransform</property>
    <property name="target-property">Y</property>
    <property name="to">0</property>
    <property name="duration">50</property>
    <property name="easing">ease-out</property>
  </object>
</interface>)";

class MarkupTest : public Kelvane::Testing::GtkTest {
protected:
    void SetUp() override
    {
        GtkTest::SetUp();
        _markup = Markup::LoadFromString(Document);
    }

    std::shared_ptr<Markup> _markup;
};

TEST_F(MarkupTest, EveryKindIsMadeOverItsObjectOnceAsAPageBindsItsElements)
{
    const struct {
        const char* Name;
        ElementKind Kind;
    } table[] = {
        {"MapCanvas", ElementKind::CanvasControl},      {"BtnZoomIn", ElementKind::Button},
        {"TxtZoom", ElementKind::TextBlock},            {"MapManagerPanel", ElementKind::Grid},
        {"BatchDotsPanel", ElementKind::StackPanel},    {"TglKeepDisplayOn", ElementKind::ToggleSwitch},
        {"LvMyMaps", ElementKind::ListView},            {"DownloadProgressBar", ElementKind::ProgressBar},
        {"MenuScrim", ElementKind::Rectangle},          {"SideMenu", ElementKind::Border},
        {"MenuTransform", ElementKind::TranslateTransform}, {"MenuSlideIn", ElementKind::Storyboard},
    };
    for (const auto& row : table) {
        DependencyObject& element = _markup->Element(row.Kind, row.Name);
        EXPECT_EQ(element.Kind(), row.Kind) << row.Name;
        EXPECT_EQ(&_markup->Element(row.Kind, row.Name), &element) << row.Name;
    }
    auto& button = _markup->Get<Button>("BtnZoomIn");
    EXPECT_EQ(&button.Widget(), &_markup->Widget("BtnZoomIn"));
    EXPECT_EQ(button.Content(), "+");
}

TEST_F(MarkupTest, AnElementOfTheWrongKindOrNameIsRefused)
{
    EXPECT_THROW(_markup->Element(ElementKind::Button, "TxtZoom"), std::invalid_argument);
    EXPECT_THROW(_markup->Element(ElementKind::ListView, "Nowhere"), std::invalid_argument);
    EXPECT_THROW(_markup->Element(ElementKind::Storyboard, "MenuTransform"), std::invalid_argument);
    _markup->Element(ElementKind::Grid, "SideMenu");
    EXPECT_THROW(_markup->Element(ElementKind::Border, "SideMenu"), std::invalid_argument);

    DependencyObject& zoom = _markup->Element(ElementKind::TextBlock, "TxtZoom");
    EXPECT_THROW(ElementCast<Button>(zoom), std::invalid_argument);
    EXPECT_NO_THROW(ElementCast<TextBlock>(zoom));
    EXPECT_THROW(Markup::LoadFromString("<interface><object class=\"NoSuchClass\"/></interface>"), std::runtime_error);
}

TEST_F(MarkupTest, ButtonsAndTogglesRaiseTheirEventsWithTheSender)
{
    auto& button = _markup->Get<Button>("BtnZoomIn");
    button.SetTag(std::string("map-id"));
    std::string clickedTag;
    button.Click += [&](Button& sender, RoutedEventArgs&) { clickedTag = std::any_cast<std::string>(sender.Tag()); };
    g_signal_emit_by_name(button.Widget().gobj(), "clicked");
    EXPECT_EQ(clickedTag, "map-id");

    auto& toggle = _markup->Get<ToggleSwitch>("TglKeepDisplayOn");
    std::vector<bool> states;
    toggle.Toggled += [&](ToggleSwitch& sender, RoutedEventArgs&) { states.push_back(sender.IsOn()); };
    toggle.SetIsOn(true);
    toggle.SetIsOn(true);
    toggle.SetIsOn(false);
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

TEST_F(MarkupTest, AStoryboardAnimatesItsTransformToTheEndAndThenCompletes)
{
    auto& transform = _markup->Get<TranslateTransform>("MenuTransform");
    auto& storyboard = _markup->Get<Storyboard>("MenuSlideIn");
    EXPECT_EQ(transform.Y(), 400);
    transform.SetY(300);

    int completed = 0;
    Event<Storyboard&>::Subscription subscription = 0;
    // As the side menu does: the handler unhooks itself.
    subscription = storyboard.Completed += [&](Storyboard& sender) {
        ++completed;
        sender.Completed -= subscription;
    };
    std::vector<double> values;
    storyboard.Begin();
    ASSERT_TRUE(Kelvane::Testing::IterateUntil([&] {
        values.push_back(transform.Y());
        return completed > 0;
    }));
    EXPECT_EQ(transform.Y(), 0);
    EXPECT_FALSE(storyboard.IsRunning());
    EXPECT_EQ(values.front(), 300) << "without a from value it starts where the transform is";
    EXPECT_TRUE(std::is_sorted(values.rbegin(), values.rend()));

    storyboard.Begin();
    ASSERT_TRUE(Kelvane::Testing::IterateUntil([&] { return !storyboard.IsRunning(); }));
    EXPECT_EQ(completed, 1);
}

TEST_F(MarkupTest, ATranslateTransformMovesItsTargetWithoutChangingLayout)
{
    GtkWidget* window = gtk_window_new();
    GtkWidget* overlay = gtk_overlay_new();
    GtkWidget* base = gtk_drawing_area_new();
    gtk_widget_set_size_request(base, 200, 200);
    GtkWidget* moved = gtk_drawing_area_new();
    gtk_widget_set_size_request(moved, 20, 20);
    gtk_widget_set_halign(moved, GTK_ALIGN_START);
    gtk_widget_set_valign(moved, GTK_ALIGN_START);
    gtk_overlay_set_child(GTK_OVERLAY(overlay), base);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), moved);
    gtk_window_set_child(GTK_WINDOW(window), overlay);
    {
        TranslateTransform transform(*Glib::wrap(moved));
        transform.SetX(30);
        transform.SetY(45);
        gtk_window_present(GTK_WINDOW(window));
        graphene_rect_t bounds;
        ASSERT_TRUE(Kelvane::Testing::IterateUntil([&] {
            return gtk_widget_compute_bounds(moved, overlay, &bounds) && graphene_rect_get_x(&bounds) > 0;
        }));
        EXPECT_FLOAT_EQ(graphene_rect_get_x(&bounds), 30);
        EXPECT_FLOAT_EQ(graphene_rect_get_y(&bounds), 45);
        EXPECT_EQ(gtk_widget_get_width(moved), 20);
    }
    gtk_window_destroy(GTK_WINDOW(window));
}

} // namespace
} // namespace Kelvane::Platform
