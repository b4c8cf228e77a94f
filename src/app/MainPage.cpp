// Construction of the page: the markup and its elements bound by name, the
// long-lived objects, the lifecycle hooks.
#include "app/MainPage.h"

#include "app/DownloadedMapItem.h"
#include "app/PageSettings.h"
#include "app/StartupLog.h"
#include "basemap/RegionPickerLayer.h"
#include "basemap/WorldBasemapRenderer.h"
#include "download/DownloadServer.h"
#include "download/GeofabrikGeoIndex.h"
#include "download/MapDownloadManager.h"
#include "platform/app/Application.h"
#include "platform/app/BackRequestedEventArgs.h"
#include "platform/app/DisplayRequest.h"
#include "platform/app/SuspendingEventArgs.h"
#include "platform/app/SystemNavigationManager.h"
#include "platform/app/VisibilityChangedEventArgs.h"
#include "platform/app/Window.h"
#include "platform/async/CancellationTokenSource.h"
#include "platform/async/DispatcherTimer.h"
#include "platform/async/FailureHooks.h"
#include "platform/storage/AssetFolder.h"
#include "platform/storage/DamagedSettingsException.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasControl.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Markup.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Rectangle.h"
#include "platform/ui/SolidColorBrush.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/ToggleSwitch.h"
#include "platform/ui/TranslateTransform.h"
#include "rendering/MapTheme.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>

namespace Kelvane {

namespace {

constexpr std::string_view RowTemplateBegin = "<!-- LvMyMaps row template -->";
constexpr std::string_view RowTemplateEnd = "<!-- end of LvMyMaps row template -->";
constexpr std::string_view StyleFileName = "MainPage.css";

// Below this width the panels take the whole window (a phone); above it they
// stand at the right edge at PanelWidth.
constexpr double NarrowWidth = 720;
constexpr double PanelWidth = 420;
constexpr double MenuWidth = 320;

std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("Cannot read the page markup " + path.string());
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The installed-maps row template stands in the page markup between two
// comments; each row loads it as a markup of its own.
std::string ExtractRowTemplate(const std::string& markup)
{
    const std::size_t begin = markup.find(RowTemplateBegin);
    const std::size_t end = markup.find(RowTemplateEnd);
    if (begin == std::string::npos || end == std::string::npos || end < begin) {
        throw std::runtime_error("The page markup has no row template for LvMyMaps");
    }
    const std::size_t from = begin + RowTemplateBegin.size();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<interface>\n" + markup.substr(from, end - from) +
           "\n</interface>\n";
}

void LoadPageStyle()
{
    static bool loaded = false;
    if (loaded) return;
    const std::filesystem::path path = Platform::AssetFolder::Path() / StyleFileName;
    if (!std::filesystem::exists(path)) return;
    auto display = Gdk::Display::get_default();
    if (!display) return;
    auto provider = Gtk::CssProvider::create();
    provider->load_from_path(path.string());
    Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    loaded = true;
}

// Handlers as the element events take them; what a handler returns (a
// fire-and-forget coroutine) is dropped.
template <class Page, class R, class Sender, class Args>
std::function<void(Sender&, Args&)> Handler(Page* page, R (Page::*method)(Sender&, Args&))
{
    return [page, method](Sender& sender, Args& args) { (page->*method)(sender, args); };
}

} // namespace

MainPage::MainPage()
    : _basemap(std::make_shared<Basemap::WorldBasemapRenderer>()), _theme(&Rendering::MapTheme::Light()),
      _worldMapLayer(std::make_unique<Basemap::RegionPickerLayer>())
{
    InitializeComponent();

    _viewport = Rendering::MapViewport{};
    _viewport.CenterLat = 48.7758;
    _viewport.CenterLon = 9.1829;
    _viewport.Zoom = 16;
    _catalog = std::make_unique<Download::GeofabrikIndex>(CatalogueServer());
    _jobs.OverlayChanged += [this](const JobOverlay& overlay) { ApplyJobOverlay(overlay); };
    _jobs.ViewRequested += [this](JobRunner::View view) { OnJobView(view); };
    _jobs.RunningChanged += [this](bool running) { OnJobRunningChanged(running); };
    _geometryIndex = std::make_unique<Download::GeofabrikGeoIndex>(CatalogueServer());
    _countries = std::make_unique<Basemap::NaturalEarthIndex>();
    _browseStack.clear();
    _worldLevelStack.clear();
    // A store that cannot be read leaves the defaults; start-up shows why once
    // the page is there to show it. A damaged file set aside makes way for a
    // fresh store, which is read instead.
    const auto readSettings = [this](const auto& read) {
        if (_settingsFailure) return;
        try {
            read();
            return;
        } catch (const Platform::DamagedSettingsException& e) {
            if (!e.KeptAs()) {
                _settingsFailure = std::current_exception();
                return;
            }
            Log("Settings reset: " + Platform::FailureHooks::Describe(std::current_exception()));
            _settingsResetNotice = "Kelvane's settings file '" + e.Path().string() +
                                   "' was damaged, so the settings have been reset. The damaged file was kept as '" +
                                   e.KeptAs()->string() + "'.";
        } catch (...) {
            _settingsFailure = std::current_exception();
            return;
        }
        try {
            read();
        } catch (...) {
            _settingsFailure = std::current_exception();
        }
    };
    readSettings([this] {
        _theme = &PageSettings::LoadTheme();
        _gps.SetKeepDisplayOn(PageSettings::LoadKeepDisplayOn());
        _jobs.SetDeletePbfAfterImport(PageSettings::LoadDeletePbfAfterImport());
    });
    _openMap.SetTheme(_theme);
    _openMap.Notice += [this](const std::string& text) { ShowMapNotice(text); };

    HookGps();
    Loaded += [this](Platform::Page& sender, Platform::RoutedEventArgs& e) { MainPage_Loaded(sender, e); };
    Unloaded += [this](Platform::Page& sender, Platform::RoutedEventArgs& e) { MainPage_Unloaded(sender, e); };
    try {
        _application = &Platform::Application::Current();
        _suspendingHook = _application->Suspending +=
            [this](Platform::Application& sender, Platform::SuspendingEventArgs& e) { OnAppSuspending(sender, e); };
        _resumingHook = _application->Resuming += [this](Platform::Application& sender) { OnAppResuming(sender); };
        _window = &Platform::Window::Current();
        _visibilityHook = _window->VisibilityChanged +=
            [this](Platform::Window& sender, Platform::VisibilityChangedEventArgs& e) {
                OnWindowVisibilityChanged(sender, e);
            };
        readSettings([this] { LoadViewport(); });
        MapCanvas->SetClearColor(_theme->BackgroundColor);
        _navigation = &Platform::SystemNavigationManager::GetForCurrentView();
        _backHook = _navigation->BackRequested +=
            [this](Platform::SystemNavigationManager& sender, Platform::BackRequestedEventArgs& e) {
                OnBackRequested(sender, e);
            };
    } catch (...) {
        // No handler may stay on the application or the window for a page that never was.
        UnhookLifecycleEvents();
        throw;
    }
}

MainPage::~MainPage()
{
    // First of all: coroutines that wake while the members go must see the page gone.
    _lifetime.End();
    UnhookLifecycleEvents();
}

Download::DownloadServerSetting MainPage::CatalogueServer()
{
    // Kelvane never writes it.
    return [] { return Platform::SettingsStore::Local()->TryGetString(Download::DownloadServer::SettingKey); };
}

void MainPage::UnhookLifecycleEvents() noexcept
{
    if (_application) {
        if (_suspendingHook) _application->Suspending -= _suspendingHook;
        if (_resumingHook) _application->Resuming -= _resumingHook;
    }
    if (_window && _visibilityHook) _window->VisibilityChanged -= _visibilityHook;
    if (_navigation && _backHook) _navigation->BackRequested -= _backHook;
    _suspendingHook = _resumingHook = _visibilityHook = _backHook = 0;
}

void MainPage::Log(std::string_view message)
{
    StartupLog::AppendPageLine(message);
}

void MainPage::InitializeComponent()
{
    using namespace Platform;
    LoadPageStyle();
    const std::filesystem::path path = AssetFolder::Path() / MarkupFileName;
    const std::string text = ReadWholeFile(path);
    _mapRowTemplate = ExtractRowTemplate(text);
    _markup = Markup::LoadFromString(text);
    SetContent(_markup->Widget("PageRoot"));

    // Each element by its id in the markup, with its handlers. A missing id,
    // or one of another kind, fails the page with the id in its message.
    Markup& markup = *_markup;
    MapCanvas = &markup.Get<CanvasControl>("MapCanvas");
    MapCanvas->Draw += Handler(this, &MainPage::MapCanvas_Draw);
    MapCanvas->PointerPressed += Handler(this, &MainPage::MapCanvas_PointerPressed);
    MapCanvas->PointerMoved += Handler(this, &MainPage::MapCanvas_PointerMoved);
    MapCanvas->PointerReleased += Handler(this, &MainPage::MapCanvas_PointerReleased);
    MapCanvas->PointerWheelChanged += Handler(this, &MainPage::MapCanvas_PointerWheelChanged);
    MapCanvas->ManipulationDelta += Handler(this, &MainPage::MapCanvas_ManipulationDelta);
    MapCanvas->SizeChanged += Handler(this, &MainPage::MapCanvas_SizeChanged);
    BtnMapManager = &markup.Get<Button>("BtnMapManager");
    BtnMapManager->Click += Handler(this, &MainPage::BtnMapManager_Click);
    BtnDownloadHere = &markup.Get<Button>("BtnDownloadHere");
    BtnDownloadHere->Click += Handler(this, &MainPage::BtnDownloadHere_Click);
    ProgressOverlay = &markup.Get<Grid>("ProgressOverlay");
    MapManagerPanel = &markup.Get<Grid>("MapManagerPanel");
    ThemePanel = &markup.Get<Grid>("ThemePanel");
    MenuScrim = &markup.Get<Rectangle>("MenuScrim");
    MenuScrim->PointerPressed += Handler(this, &MainPage::MenuScrim_PointerPressed);
    SideMenu = &markup.Get<Grid>("SideMenu");

    PreferencesPanel = &markup.Get<Grid>("PreferencesPanel");
    TxtVersion = &markup.Get<TextBlock>("TxtVersion");
    TxtBuildDate = &markup.Get<TextBlock>("TxtBuildDate");
    markup.Get<Button>("BtnClearCache").Click += Handler(this, &MainPage::BtnClearCache_Click);
    TxtCacheJsonSize = &markup.Get<TextBlock>("TxtCacheJsonSize");
    markup.Get<Button>("BtnClearPartial").Click += Handler(this, &MainPage::BtnClearPartial_Click);
    TxtCachePartialSize = &markup.Get<TextBlock>("TxtCachePartialSize");
    markup.Get<Button>("BtnClearPbf").Click += Handler(this, &MainPage::BtnClearPbf_Click);
    TxtCachePbfSize = &markup.Get<TextBlock>("TxtCachePbfSize");
    TglDeletePbfAfterImport = &markup.Get<ToggleSwitch>("TglDeletePbfAfterImport");
    TglDeletePbfAfterImport->Toggled += Handler(this, &MainPage::TglDeletePbfAfterImport_Toggled);
    TglKeepDisplayOn = &markup.Get<ToggleSwitch>("TglKeepDisplayOn");
    TglKeepDisplayOn->Toggled += Handler(this, &MainPage::TglKeepDisplayOn_Toggled);
    markup.Get<Button>("BtnClosePreferences").Click += Handler(this, &MainPage::BtnClosePreferences_Click);

    MenuTransform = &markup.Get<TranslateTransform>("MenuTransform");
    MenuSlideIn = &markup.Get<Storyboard>("MenuSlideIn");
    MenuSlideOut = &markup.Get<Storyboard>("MenuSlideOut");
    BtnMenuManageMaps = &markup.Get<Button>("BtnMenuManageMaps");
    BtnMenuManageMaps->Click += Handler(this, &MainPage::BtnMenuManageMaps_Click);
    BtnMenuThemes = &markup.Get<Button>("BtnMenuThemes");
    BtnMenuThemes->Click += Handler(this, &MainPage::BtnMenuThemes_Click);
    BtnMenuPreferences = &markup.Get<Button>("BtnMenuPreferences");
    BtnMenuPreferences->Click += Handler(this, &MainPage::BtnMenuPreferences_Click);
    LvThemes = &markup.Get<ListView>("LvThemes");
    LvThemes->SetIsItemClickEnabled(true);
    markup.Get<Button>("BtnCloseTheme").Click += Handler(this, &MainPage::BtnCloseTheme_Click);

    MyMapsPanel = &markup.Get<Grid>("MyMapsPanel");
    WorldMapPanel = &markup.Get<Grid>("WorldMapPanel");
    BrowsePanel = &markup.Get<Grid>("BrowsePanel");
    LvBrowse = &markup.Get<ListView>("LvBrowse");
    LvBrowse->SetIsItemClickEnabled(true);
    LvBrowse->ItemClick += Handler(this, &MainPage::LvBrowse_ItemClick);
    BtnDownloadAll = &markup.Get<Button>("BtnDownloadAll");
    BtnDownloadAll->Click += Handler(this, &MainPage::BtnDownloadAll_Click);
    BtnBrowseBack = &markup.Get<Button>("BtnBrowseBack");
    BtnBrowseBack->Click += Handler(this, &MainPage::BtnBrowseBack_Click);
    TxtBrowseStatus = &markup.Get<TextBlock>("TxtBrowseStatus");
    markup.Get<Button>("BtnRefreshCatalog").Click += Handler(this, &MainPage::BtnRefreshCatalog_Click);
    WorldMapCanvas = &markup.Get<CanvasControl>("WorldMapCanvas");
    WorldMapCanvas->Draw += Handler(this, &MainPage::WorldMapCanvas_Draw);
    WorldMapCanvas->PointerPressed += Handler(this, &MainPage::WorldMapCanvas_PointerPressed);
    TxtWorldMapLoading = &markup.Get<TextBlock>("TxtWorldMapLoading");
    BtnWorldMapBack = &markup.Get<Button>("BtnWorldMapBack");
    BtnWorldMapBack->Click += Handler(this, &MainPage::BtnWorldMapBack_Click);
    TxtWorldMapTitle = &markup.Get<TextBlock>("TxtWorldMapTitle");
    LvMyMaps = &markup.Get<ListView>("LvMyMaps");
    LvMyMaps->SetItemTemplate([this](const std::any& item) { return BuildMapRow(item); });
    TxtMapsTotal = &markup.Get<TextBlock>("TxtMapsTotal");
    TxtNoMaps = &markup.Get<TextBlock>("TxtNoMaps");
    markup.Get<Button>("BtnAddMap").Click += Handler(this, &MainPage::BtnAddMap_Click);
    markup.Get<Button>("BtnWorldMap").Click += Handler(this, &MainPage::BtnWorldMap_Click);
    markup.Get<Button>("BtnCloseManager").Click += Handler(this, &MainPage::BtnCloseManager_Click);

    TxtProgressTitle = &markup.Get<TextBlock>("TxtProgressTitle");
    TxtProgressStatus = &markup.Get<TextBlock>("TxtProgressStatus");
    BatchDotsPanel = &markup.Get<StackPanel>("BatchDotsPanel");
    DownloadProgressBar = &markup.Get<ProgressBar>("DownloadProgressBar");
    TxtProgressDetail = &markup.Get<TextBlock>("TxtProgressDetail");
    BtnDownload = &markup.Get<Button>("BtnDownload");
    BtnDownload->Click += Handler(this, &MainPage::BtnDownload_Click);
    BtnCancel = &markup.Get<Button>("BtnCancel");
    BtnCancel->Click += Handler(this, &MainPage::BtnCancel_Click);

    TxtCoordinates = &markup.Get<TextBlock>("TxtCoordinates");
    TxtZoom = &markup.Get<TextBlock>("TxtZoom");
    BtnZoomIn = &markup.Get<Button>("BtnZoomIn");
    BtnZoomIn->Click += Handler(this, &MainPage::BtnZoomIn_Click);
    BtnZoomOut = &markup.Get<Button>("BtnZoomOut");
    BtnZoomOut->Click += Handler(this, &MainPage::BtnZoomOut_Click);
    BtnGps = &markup.Get<Button>("BtnGps");
    BtnGps->Click += Handler(this, &MainPage::BtnGps_Click);
    GpsIcon = &markup.Get<TextBlock>("GpsIcon");

    // What the markup would say of these elements.
    MapCanvas->SetManipulationMode(ManipulationModes::All);
    MapCanvas->SizeChanged += [this](CanvasControl&, SizeChangedEventArgs& e) {
        LayoutPanels(e.NewSize.Width, e.NewSize.Height);
    };
}

Platform::ListViewRow MainPage::BuildMapRow(const std::any& item)
{
    const DownloadedMapItem& map = std::any_cast<const DownloadedMapItem&>(item);
    auto markup = Platform::Markup::LoadFromString(_mapRowTemplate);
    auto& panel = markup->Get<Platform::StackPanel>("MapItemPanel");
    auto& use = markup->Get<Platform::Button>("BtnUseMap");
    auto& remove = markup->Get<Platform::Button>("BtnDeleteMap");
    auto& name = markup->Get<Platform::TextBlock>("TxtMapName");
    auto& subtitle = markup->Get<Platform::TextBlock>("TxtMapSubtitle");

    // The row's bindings.
    name.SetText(map.Name);
    name.SetForeground(std::any_cast<Platform::SolidColorBrush>(
        _activeColorConverter.Convert(map.IsActive, "Brush", std::any(), std::string())));
    name.SetFontWeight(std::any_cast<Platform::FontWeight>(
        _fontWeightConverter.Convert(map.IsActive, "FontWeight", std::any(), std::string())));
    subtitle.SetText(map.SubtitleText);
    use.SetVisibility(map.UseVisibility);
    // The row's handlers read the map id from the element that raised them.
    panel.SetTag(map.Id);
    use.SetTag(map.Id);
    remove.SetTag(map.Id);
    panel.Tapped += Handler(this, &MainPage::MapItem_Tapped);
    use.Click += Handler(this, &MainPage::BtnUseMap_Click);
    remove.Click += Handler(this, &MainPage::BtnDeleteMap_Click);
    return Platform::ListViewRow(panel.Widget(), markup);
}

void MainPage::LayoutPanels(double width, double height)
{
    (void)height;
    if (width <= 0) return;
    const double panelWidth = width < NarrowWidth ? width : PanelWidth;
    for (Platform::FrameworkElement* panel :
         std::initializer_list<Platform::FrameworkElement*>{MapManagerPanel, ThemePanel, PreferencesPanel}) {
        if (panel) panel->SetWidth(panelWidth);
    }
    if (SideMenu) SideMenu->SetWidth(width < NarrowWidth ? width : MenuWidth);
}

} // namespace Kelvane
