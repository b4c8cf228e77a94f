#pragma once

#include "app/MainPage.h"
#include "app/StartupLog.h"
#include "data/MapDatabase.h"
#include "platform/app/Application.h"
#include "platform/app/Frame.h"
#include "platform/app/Window.h"
#include "platform/canvas/CanvasDrawingSession.h"
#include "platform/canvas/CanvasRenderTarget.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasControl.h"
#include "platform/ui/CanvasDrawEventArgs.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListView.h"
#include "platform/ui/ManipulationDeltaRoutedEventArgs.h"
#include "platform/ui/Markup.h"
#include "platform/ui/PointerRoutedEventArgs.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Rectangle.h"
#include "platform/ui/ScriptedDialogHost.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/ToggleSwitch.h"
#include "platform/ui/TranslateTransform.h"
#include "platform/ui/detail/CanvasInput.h"
#include "rendering/MapRenderer.h"

#include "AppTestSupport.h"
#include "support/GtkTest.h"
#include "support/dbus/ScriptedGeoClue.h"

#include <cairomm/context.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/init.h>
#include <gtkmm/label.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace Kelvane {

// The page tests' view of the page's insides.
struct MainPageProbe {
    MainPage& Page;

    Rendering::MapViewport& Viewport() { return Page._viewport; }
    const std::shared_ptr<Rendering::MapRenderer>& Renderer() { return Page._openMap.Renderer(); }
    const std::shared_ptr<Data::MapDatabase>& Database() { return Page._openMap.Database(); }
    const std::optional<std::string>& ActiveMapId() { return Page._openMap.ActiveMapId(); }
    bool IsIdle() const
    {
        return Page._openMap.IsIdle() && !Page.IsBasemapLoading &&
               (!Page._openMap.Renderer() || !Page._openMap.Renderer()->IsRefreshing);
    }
    bool CatalogueLoading() const { return Page._catalog && Page._catalog->IsLoading(); }
    bool CatalogueLoaded() const { return Page._catalog && Page._catalog->IsLoaded(); }

    Platform::CanvasControl& MapCanvas() { return *Page.MapCanvas; }
    Platform::TextBlock& TxtZoom() { return *Page.TxtZoom; }
    Platform::TextBlock& TxtCoordinates() { return *Page.TxtCoordinates; }
    Platform::TextBlock& TxtProgressTitle() { return *Page.TxtProgressTitle; }
    Platform::TextBlock& TxtProgressStatus() { return *Page.TxtProgressStatus; }
    Platform::TextBlock& TxtMapsTotal() { return *Page.TxtMapsTotal; }
    Platform::TextBlock& TxtNoMaps() { return *Page.TxtNoMaps; }
    Platform::ListView& LvMyMaps() { return *Page.LvMyMaps; }
    Platform::Grid& MapManagerPanel() { return *Page.MapManagerPanel; }
    Platform::Grid& MyMapsPanel() { return *Page.MyMapsPanel; }
    Platform::Grid& BrowsePanel() { return *Page.BrowsePanel; }
    Platform::Grid& ProgressOverlay() { return *Page.ProgressOverlay; }
    Platform::Button& BtnDownload() { return *Page.BtnDownload; }
    Platform::Button& BtnZoomIn() { return *Page.BtnZoomIn; }
    Platform::Button& BtnZoomOut() { return *Page.BtnZoomOut; }
    Platform::Button& BtnMapManager() { return *Page.BtnMapManager; }

    // Each element field with its name, what it points at and the markup's
    // element of that name and the field's kind.
    struct BoundElement {
        std::string Name;
        const Platform::DependencyObject* Field;
        const Platform::DependencyObject* Named;
    };
    std::vector<BoundElement> ElementFields()
    {
        std::vector<BoundElement> fields;
        const auto add = [&]<class T>(T* field, const char* name) {
            fields.push_back({name, field, &Page._markup->Get<T>(name)});
        };
        add(Page.MapCanvas, "MapCanvas");
        add(Page.BtnMapManager, "BtnMapManager");
        add(Page.BtnDownloadHere, "BtnDownloadHere");
        add(Page.ProgressOverlay, "ProgressOverlay");
        add(Page.MapManagerPanel, "MapManagerPanel");
        add(Page.ThemePanel, "ThemePanel");
        add(Page.MenuScrim, "MenuScrim");
        add(Page.SideMenu, "SideMenu");
        add(Page.PreferencesPanel, "PreferencesPanel");
        add(Page.TxtVersion, "TxtVersion");
        add(Page.TxtBuildDate, "TxtBuildDate");
        add(Page.TxtCacheJsonSize, "TxtCacheJsonSize");
        add(Page.TxtCachePartialSize, "TxtCachePartialSize");
        add(Page.TxtCachePbfSize, "TxtCachePbfSize");
        add(Page.TglDeletePbfAfterImport, "TglDeletePbfAfterImport");
        add(Page.TglKeepDisplayOn, "TglKeepDisplayOn");
        add(Page.MenuTransform, "MenuTransform");
        add(Page.MenuSlideIn, "MenuSlideIn");
        add(Page.MenuSlideOut, "MenuSlideOut");
        add(Page.BtnMenuManageMaps, "BtnMenuManageMaps");
        add(Page.BtnMenuThemes, "BtnMenuThemes");
        add(Page.BtnMenuPreferences, "BtnMenuPreferences");
        add(Page.LvThemes, "LvThemes");
        add(Page.MyMapsPanel, "MyMapsPanel");
        add(Page.WorldMapPanel, "WorldMapPanel");
        add(Page.BrowsePanel, "BrowsePanel");
        add(Page.LvBrowse, "LvBrowse");
        add(Page.BtnDownloadAll, "BtnDownloadAll");
        add(Page.BtnBrowseBack, "BtnBrowseBack");
        add(Page.TxtBrowseStatus, "TxtBrowseStatus");
        add(Page.WorldMapCanvas, "WorldMapCanvas");
        add(Page.TxtWorldMapLoading, "TxtWorldMapLoading");
        add(Page.BtnWorldMapBack, "BtnWorldMapBack");
        add(Page.TxtWorldMapTitle, "TxtWorldMapTitle");
        add(Page.LvMyMaps, "LvMyMaps");
        add(Page.TxtMapsTotal, "TxtMapsTotal");
        add(Page.TxtNoMaps, "TxtNoMaps");
        add(Page.TxtProgressTitle, "TxtProgressTitle");
        add(Page.TxtProgressStatus, "TxtProgressStatus");
        add(Page.BatchDotsPanel, "BatchDotsPanel");
        add(Page.DownloadProgressBar, "DownloadProgressBar");
        add(Page.TxtProgressDetail, "TxtProgressDetail");
        add(Page.BtnDownload, "BtnDownload");
        add(Page.BtnCancel, "BtnCancel");
        add(Page.TxtCoordinates, "TxtCoordinates");
        add(Page.TxtZoom, "TxtZoom");
        add(Page.BtnZoomIn, "BtnZoomIn");
        add(Page.BtnZoomOut, "BtnZoomOut");
        add(Page.BtnGps, "BtnGps");
        add(Page.GpsIcon, "GpsIcon");
        return fields;
    }

    // An element of the page markup that has no field of its own.
    template <class T>
    T& MarkupElement(const std::string& name)
    {
        return Page._markup->Get<T>(name);
    }

    void RedrawMap() { Page.RedrawMap(); }
    void ShowMapManager(bool browse) { Page.ShowMapManager(browse); }
    Platform::Task<bool> PickImportQualityAsync(std::string mapId)
    {
        return Page.PickImportQualityAsync(std::move(mapId));
    }
    Platform::Task<void> SwitchToMap(std::string mapId) { return Page.SwitchToMap(std::move(mapId)); }
    void Wheel(float x, float y, int delta)
    {
        Platform::PointerRoutedEventArgs args;
        args.Position = {x, y};
        args.MouseWheelDelta = delta;
        Page.MapCanvas_PointerWheelChanged(*Page.MapCanvas, args);
    }
    void Manipulate(Platform::Point position, Platform::Point translation, float scale)
    {
        Platform::ManipulationDeltaRoutedEventArgs args;
        args.Position = position;
        args.Delta.Translation = translation;
        args.Delta.Scale = scale;
        Page.MapCanvas_ManipulationDelta(*Page.MapCanvas, args);
    }
    // One frame of the map canvas, drawn into an image of the canvas's size.
    std::unique_ptr<Platform::CanvasRenderTarget> DrawFrame()
    {
        const int width = static_cast<int>(Page.MapCanvas->ActualWidth());
        const int height = static_cast<int>(Page.MapCanvas->ActualHeight());
        auto target = std::make_unique<Platform::CanvasRenderTarget>(width, height);
        {
            Platform::CanvasDrawingSession session = target->CreateDrawingSession();
            session.Clear(Page.MapCanvas->ClearColor());
            Platform::CanvasDrawEventArgs args{session};
            Page.MapCanvas_Draw(*Page.MapCanvas, args);
        }
        return target;
    }
};

namespace Testing {

// The widget as its window draws it, once the window has drawn a frame that
// takes in the last changes of style and layout.
inline std::unique_ptr<Platform::CanvasRenderTarget> Snapshot(Gtk::Widget& widget)
{
    EXPECT_TRUE(IterateUntilNextFrame(widget.gobj()));
    struct Unref {
        void operator()(GdkPaintable* paintable) const noexcept { g_object_unref(paintable); }
        void operator()(GskRenderNode* node) const noexcept { gsk_render_node_unref(node); }
    };
    const int width = widget.get_width();
    const int height = widget.get_height();
    auto image = std::make_unique<Platform::CanvasRenderTarget>(width, height);
    const std::unique_ptr<GdkPaintable, Unref> paintable(gtk_widget_paintable_new(widget.gobj()));
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable.get(), snapshot, width, height);
    const std::unique_ptr<GskRenderNode, Unref> node(gtk_snapshot_free_to_node(snapshot));
    if (node) {
        const Cairo::RefPtr<Cairo::Context> context = Cairo::Context::create(image->Surface());
        gsk_render_node_draw(node.get(), context->cobj());
    }
    image->Surface()->flush();
    return image;
}

inline void Click(Platform::Button& button)
{
    g_signal_emit_by_name(button.Widget().gobj(), "clicked");
}

// A page in a window of the given size, in a local folder of its own, with
// scripted dialogs and a download server that refuses every connection.
// Fill the local folder, then Start.
class PageTest : public ::testing::Test {
protected:
    PageTest()
    {
        EnsureGtk();
        _home.Store()->SetString("download_server", "http://127.0.0.1:9/");
        Platform::DialogHost::SetCurrent(&_dialogs);
    }

    ~PageTest() override
    {
        if (_page) {
            // Nothing may still run on the page's map when it goes.
            IterateUntil([&] { return Probe().IsIdle(); });
            Drain();
        }
        _page = nullptr;
        _window.reset();
        Drain();
        Platform::DialogHost::SetCurrent(nullptr);
    }

    // Makes the page, shows it and waits until its start-up has ended;
    // `constructed` runs between the page's construction and its showing.
    void Start(int width = 640, int height = 480, const std::function<void()>& constructed = {})
    {
        _window = std::make_unique<Platform::Window>();
        _window->GtkWindow().set_default_size(width, height);
        auto frame = std::make_shared<Platform::Frame>();
        _window->SetContent(frame);
        ASSERT_TRUE(frame->Navigate<MainPage>());
        _page = std::static_pointer_cast<MainPage>(frame->Content());
        if (constructed) constructed();
        _window->Activate();
        ASSERT_TRUE(IterateUntil([&] { return _page->IsLoaded(); }));
        ASSERT_TRUE(IterateUntil([&] { return StartupEnded(); })) << "start-up did not end";
        ASSERT_TRUE(IterateUntil([&] { return Probe().IsIdle(); }));
    }

    // Start-up ends with a map shown, the map manager open or an error shown.
    bool StartupEnded()
    {
        return (Probe().Renderer() && Probe().IsIdle()) ||
               Probe().MapManagerPanel().Visibility() == Platform::Visibility::Visible ||
               Probe().ProgressOverlay().Visibility() == Platform::Visibility::Visible;
    }

    void WaitUntilIdle() { ASSERT_TRUE(IterateUntil([&] { return Probe().IsIdle(); })); }

    MainPageProbe Probe() { return MainPageProbe{*_page}; }

    std::filesystem::path MapFile(const std::string& mapId) { return Platform::GetDatabasePath(mapId); }
    void SetNames(std::string_view json) { _home.Store()->SetString("map_names", json); }

    // Location allowed, no fix yet: the page's GPS starts and waits. Reset,
    // the bus has no location service.
    std::optional<ScriptedGeoClue> _geoclue{std::in_place};
    ScopedHome _home;
    Platform::ScriptedDialogHost _dialogs;
    Platform::Application _application{false};
    std::unique_ptr<Platform::Window> _window;
    std::shared_ptr<MainPage> _page;
};

} // namespace Testing

} // namespace Kelvane
