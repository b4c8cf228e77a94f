// The theme chooser: the list of the five themes, and a pick applied at once.
#include "app/MainPage.h"

#include "app/PageSettings.h"
#include "app/ThemeListItem.h"
#include "platform/ui/Border.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasControl.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ItemClickEventArgs.h"
#include "platform/ui/ListView.h"
#include "rendering/MapRenderer.h"
#include "rendering/MapTheme.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

namespace Kelvane {

using Platform::Visibility;

void MainPage::BtnThemeSelector_Click()
{
    ThemePanel->SetVisibility(Visibility::Visible);
    RefreshThemeList();
}

void MainPage::BtnCloseTheme_Click(Platform::Button&, Platform::RoutedEventArgs&)
{
    ThemePanel->SetVisibility(Visibility::Collapsed);
}

void MainPage::RefreshThemeList()
{
    if (!_themeRowTemplateSet) {
        LvThemes->SetItemTemplate([this](const std::any& item) { return BuildThemeRow(item); });
        _themeRowTemplateSet = true;
    }
    std::vector<ThemeListItem> items;
    for (const Rendering::MapTheme* theme : Rendering::MapTheme::All()) {
        ThemeListItem item;
        item.Id = theme->Id;
        item.Name = theme->Name;
        item.ActiveMarker = theme->Id == _theme->Id ? ThemeListItem::ActiveText : "";
        item.PreviewColor = theme->BackgroundColor;
        // The motorway colour, or the theme's road colour when it has none.
        item.PreviewRoadColor = theme->GetRoadColor("motorway");
        items.push_back(std::move(item));
    }
    LvThemes->SetItemsSource(items);
    if (_themeItemClickHook) LvThemes->ItemClick -= _themeItemClickHook;
    _themeItemClickHook = LvThemes->ItemClick += [this](Platform::ListView& sender, Platform::ItemClickEventArgs& e) {
        LvThemes_ItemClick(sender, e);
    };
    LvThemes->SetIsItemClickEnabled(true);
}

Platform::ListViewRow MainPage::BuildThemeRow(const std::any& item)
{
    const ThemeListItem& theme = std::any_cast<const ThemeListItem&>(item);
    auto* root = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    root->add_css_class("theme-row");
    Platform::ListViewRow row(*root);

    // The preview: the theme's land with a motorway across it.
    auto preview = std::make_shared<Platform::Border>();
    preview->SetBackground(theme.PreviewColor);
    preview->SetCornerRadius(6);
    preview->SetWidth(56);
    preview->SetHeight(36);
    preview->Widget().add_css_class("theme-preview");
    preview->Widget().set_valign(Gtk::Align::CENTER);
    // Its own width, whatever the stripe inside asks for.
    preview->Widget().set_hexpand(false);
    auto road = std::make_shared<Platform::Border>();
    road->SetBackground(theme.PreviewRoadColor);
    road->SetHeight(6);
    road->Widget().set_valign(Gtk::Align::CENTER);
    road->Widget().set_vexpand(true);
    road->Widget().set_hexpand(true);
    static_cast<Gtk::Box&>(preview->Widget()).append(road->Widget());
    root->append(preview->Widget());
    row.Keep(preview);
    row.Keep(road);

    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    texts->set_valign(Gtk::Align::CENTER);
    texts->set_hexpand(true);
    auto* name = Gtk::make_managed<Gtk::Label>(theme.Name);
    name->set_xalign(0);
    name->add_css_class("theme-name");
    texts->append(*name);
    auto* marker = Gtk::make_managed<Gtk::Label>(theme.ActiveMarker);
    marker->set_xalign(0);
    marker->add_css_class("theme-marker");
    marker->set_visible(!theme.ActiveMarker.empty());
    texts->append(*marker);
    root->append(*texts);
    return row;
}

void MainPage::LvThemes_ItemClick(Platform::ListView&, Platform::ItemClickEventArgs& e)
{
    const auto* item = std::any_cast<ThemeListItem>(&e.ClickedItem);
    if (item == nullptr) return;
    _theme = &Rendering::MapTheme::GetById(item->Id);
    SaveThemeId(_theme->Id);
    // Map, basemap and background change in one frame: the renderer reads
    // its colours from the theme as it draws, so its cache stays and the
    // map is not blanked until a query ends.
    MapCanvas->SetClearColor(_theme->BackgroundColor);
    _openMap.SetTheme(_theme);
    RefreshThemeList();
    ThemePanel->SetVisibility(Visibility::Collapsed);
    RedrawMap();
}

void MainPage::SaveThemeId(const std::string& id)
{
    PageSettings::SaveThemeId(id);
}

} // namespace Kelvane
