#pragma once

#include "app/MainPage.h"
#include "app/ThemeListItem.h"
#include "app/controllers/GpsControllerProbe.h"
#include "download/GeofabrikGeoIndex.h"
#include "platform/app/BuildDate.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasControl.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Markup.h"
#include "platform/ui/Rectangle.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/ToggleSwitch.h"
#include "platform/ui/TranslateTransform.h"
#include "rendering/MapRenderer.h"
#include "rendering/MapTheme.h"

#include <gtk/gtk.h>

#include <any>
#include <string>
#include <vector>

namespace Kelvane {

// The page's insides for the tests of the side menu, the preferences, the
// theme chooser and the map details dialog.
struct MenuProbe {
    MainPage& Page;

    Platform::Grid& SideMenu() const { return *Page.SideMenu; }
    Platform::Rectangle& MenuScrim() const { return *Page.MenuScrim; }
    Platform::TranslateTransform& MenuTransform() const { return *Page.MenuTransform; }
    Platform::Storyboard& MenuSlideIn() const { return *Page.MenuSlideIn; }
    Platform::Storyboard& MenuSlideOut() const { return *Page.MenuSlideOut; }
    Platform::Button& BtnMenuManageMaps() const { return *Page.BtnMenuManageMaps; }
    Platform::Button& BtnMenuThemes() const { return *Page.BtnMenuThemes; }
    Platform::Button& BtnMenuPreferences() const { return *Page.BtnMenuPreferences; }
    Platform::Grid& PreferencesPanel() const { return *Page.PreferencesPanel; }
    Platform::Grid& ThemePanel() const { return *Page.ThemePanel; }
    Platform::Grid& MapManagerPanel() const { return *Page.MapManagerPanel; }
    Platform::Grid& MyMapsPanel() const { return *Page.MyMapsPanel; }
    Platform::TextBlock& TxtVersion() const { return *Page.TxtVersion; }
    Platform::TextBlock& TxtBuildDate() const { return *Page.TxtBuildDate; }
    Platform::TextBlock& TxtCachePbfSize() const { return *Page.TxtCachePbfSize; }
    Platform::TextBlock& TxtCachePartialSize() const { return *Page.TxtCachePartialSize; }
    Platform::TextBlock& TxtCacheJsonSize() const { return *Page.TxtCacheJsonSize; }
    Platform::ToggleSwitch& TglKeepDisplayOn() const { return *Page.TglKeepDisplayOn; }
    Platform::ToggleSwitch& TglDeletePbfAfterImport() const { return *Page.TglDeletePbfAfterImport; }
    Platform::ListView& LvThemes() const { return *Page.LvThemes; }
    Platform::ListView& LvMyMaps() const { return *Page.LvMyMaps; }
    Platform::CanvasControl& MapCanvas() const { return *Page.MapCanvas; }
    // An element that has no field of its own, from the page's markup.
    template <class T>
    T& Element(const std::string& name) const
    {
        return Page._markup->Get<T>(name);
    }

    bool KeepDisplayOn() const { return Page._gps.KeepDisplayOn(); }
    bool DeletePbfAfterImport() const { return Page._jobs.DeletePbfAfterImport(); }
    void SetKeepDisplayOn(bool value) const { GpsControllerProbe{Page._gps}.SetKeepDisplayOn(value); }
    void SetDeletePbfAfterImport(bool value) const { Page._jobs.SetDeletePbfAfterImport(value); }
    bool DisplayRequestActive() const { return Page._displayRequestActive; }
    void RequestDisplayActive() const { Page.RequestDisplayActive(); }
    bool HasPendingMenuAction() const { return static_cast<bool>(Page._pendingMenuAction); }

    const Rendering::MapTheme& Theme() const { return *Page._theme; }
    const std::shared_ptr<Rendering::MapRenderer>& Renderer() const { return Page._openMap.Renderer(); }
    Download::GeofabrikIndex& Catalog() const { return *Page._catalog; }
    Download::GeofabrikGeoIndex& GeometryIndex() const { return *Page._geometryIndex; }
    Platform::Task<void> LoadOutlines() const { return Page._geometryIndex->LoadAsync(*Page._catalog); }

    void ShowPreferences() const { Page.ShowPreferences(); }
    void ShowMapManager() const { Page.ShowMapManager(false); }
    void ShowBrowser() const { Page.ShowMapManager(true); }
    void ThemeSelector() const { Page.BtnThemeSelector_Click(); }
    static std::string FormatBuildDate(const Platform::BuildDate& date) { return MainPage::FormatBuildDate(date); }
    static std::int64_t SumFileSizes(const std::filesystem::path& folder, std::string_view pattern)
    {
        return MainPage::SumFileSizes(folder, pattern);
    }

    std::vector<ThemeListItem> ThemeItems() const
    {
        std::vector<ThemeListItem> items;
        for (const std::any& item : Page.LvThemes->ItemsSource()) items.push_back(std::any_cast<ThemeListItem>(item));
        return items;
    }
    std::size_t ThemeClickHandlers() const { return Page.LvThemes->ItemClick.SubscriberCount(); }
    std::size_t SlideOutHandlers() const { return Page.MenuSlideOut->Completed.SubscriberCount(); }

    // The user's tap on a row of a list.
    static void ActivateRow(Platform::ListView& list, std::size_t index)
    {
        GtkListBox* box = GTK_LIST_BOX(list.Widget().gobj());
        GtkListBoxRow* row = gtk_list_box_get_row_at_index(box, static_cast<int>(index));
        if (row != nullptr) g_signal_emit_by_name(box, "row-activated", row);
    }
};

} // namespace Kelvane
