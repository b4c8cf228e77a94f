// Construction of the page: the element table, the markup and its
// connections, the long-lived objects, the lifecycle hooks.
#include "app/MainPage.h"

#include "app/StartupLog.h"
#include "download/DownloadServer.h"
#include "platform/app/Application.h"
#include "platform/app/DisplayRequest.h"
#include "platform/app/SystemNavigationManager.h"
#include "platform/app/Window.h"
#include "platform/async/FailureHooks.h"
#include "platform/storage/AssetFolder.h"
#include "platform/storage/DamagedSettingsException.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/DependencyObject.h"
#include "platform/ui/SolidColorBrush.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>

namespace Kelvane {

using Platform::ElementKind;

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

} // namespace

const std::array<MainPage::ElementEntry, 62>& MainPage::ElementTable() noexcept
{
    static const std::array<ElementEntry, 62> table{{
        {1, "MapCanvas", ElementKind::CanvasControl},
        {2, "BtnMapManager", ElementKind::Button},
        {3, "BtnDownloadHere", ElementKind::Button},
        {4, "ProgressOverlay", ElementKind::Grid},
        {5, "MapManagerPanel", ElementKind::Grid},
        {6, "ThemePanel", ElementKind::Grid},
        {7, "MenuScrim", ElementKind::Rectangle},
        {8, "SideMenu", ElementKind::Grid},
        {9, "PreferencesPanel", ElementKind::Grid},
        {10, "TxtVersion", ElementKind::TextBlock},
        {11, "TxtBuildDate", ElementKind::TextBlock},
        {12, "BtnClearCache", ElementKind::Button},
        {13, "TxtCacheJsonSize", ElementKind::TextBlock},
        {14, "BtnClearPartial", ElementKind::Button},
        {15, "TxtCachePartialSize", ElementKind::TextBlock},
        {16, "BtnClearPbf", ElementKind::Button},
        {17, "TxtCachePbfSize", ElementKind::TextBlock},
        {18, "TglDeletePbfAfterImport", ElementKind::ToggleSwitch},
        {19, "TglKeepDisplayOn", ElementKind::ToggleSwitch},
        {20, "BtnClosePreferences", ElementKind::Button},
        {21, "MenuTransform", ElementKind::TranslateTransform},
        {22, "MenuSlideIn", ElementKind::Storyboard},
        {23, "MenuSlideOut", ElementKind::Storyboard},
        {24, "BtnMenuManageMaps", ElementKind::Button},
        {25, "BtnMenuThemes", ElementKind::Button},
        {26, "BtnMenuPreferences", ElementKind::Button},
        {27, "LvThemes", ElementKind::ListView},
        {28, "BtnCloseTheme", ElementKind::Button},
        {29, "MyMapsPanel", ElementKind::Grid},
        {30, "WorldMapPanel", ElementKind::Grid},
        {31, "BrowsePanel", ElementKind::Grid},
        {32, "LvBrowse", ElementKind::ListView},
        {33, "BtnDownloadAll", ElementKind::Button},
        {34, "BtnBrowseBack", ElementKind::Button},
        {35, "TxtBrowseStatus", ElementKind::TextBlock},
        {36, "BtnRefreshCatalog", ElementKind::Button},
        {37, "WorldMapCanvas", ElementKind::CanvasControl},
        {38, "TxtWorldMapLoading", ElementKind::TextBlock},
        {39, "BtnWorldMapBack", ElementKind::Button},
        {40, "TxtWorldMapTitle", ElementKind::TextBlock},
        {41, "LvMyMaps", ElementKind::ListView},
        {42, "TxtMapsTotal", ElementKind::TextBlock},
        {43, "TxtNoMaps", ElementKind::TextBlock},
        {44, "BtnAddMap", ElementKind::Button},
        {45, "BtnWorldMap", ElementKind::Button},
        {46, "MapItemPanel", ElementKind::StackPanel, true},
        {47, "BtnUseMap", ElementKind::Button, true},
        {48, "BtnDeleteMap", ElementKind::Button, true},
        {49, "BtnCloseManager", ElementKind::Button},
        {50, "TxtProgressTitle", ElementKind::TextBlock},
        {51, "TxtProgressStatus", ElementKind::TextBlock},
        {52, "BatchDotsPanel", ElementKind::StackPanel},
        {53, "DownloadProgressBar", ElementKind::ProgressBar},
        {54, "TxtProgressDetail", ElementKind::TextBlock},
        {55, "BtnDownload", ElementKind::Button},
        {56, "BtnCancel", ElementKind::Button},
        {57, "TxtCoordinates", ElementKind::TextBlock},
        {58, "TxtZoom", ElementKind::TextBlock},
        {59, "BtnZoomIn", ElementKind::Button},
        {60, "BtnZoomOut", ElementKind::Button},
        {61, "BtnGps", ElementKind::Button},
        {62, "GpsIcon", ElementKind::TextBlock},
    }};
    return table;
}

MainPage::MainPage()
{
    InitializeComponent();

    _viewport = Rendering::MapViewport{};
    _viewport.CenterLat = 48.7758;
    _viewport.CenterLon = 9.1829;
    _viewport.Zoom = 16;
    _downloadManager = std::make_unique<Download::MapDownloadManager>();
    _cts = std::make_unique<Platform::CancellationTokenSource>();
    _catalog = std::make_unique<Download::GeofabrikIndex>(CatalogueServer());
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
        _theme = &LoadTheme();
        _gps.SetKeepDisplayOn(LoadKeepDisplayOn());
        _deletePbfAfterImport = LoadDeletePbfAfterImport();
    });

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
    StartupLog::Append(StartupLog::FormatPageLine(std::chrono::system_clock::now(), message));
}

void MainPage::InitializeComponent()
{
    if (_contentLoaded) return;
    LoadPageStyle();
    const std::filesystem::path path = Platform::AssetFolder::Path() / MarkupFileName;
    const std::string text = ReadWholeFile(path);
    _mapRowTemplate = ExtractRowTemplate(text);
    _markup = Platform::Markup::LoadFromString(text);
    SetContent(_markup->Widget("PageRoot"));

    for (const ElementEntry& entry : ElementTable()) {
        if (entry.InRowTemplate) continue;
        Connect(entry.Number, _markup->Element(entry.Kind, entry.Name));
    }

    // What the markup would say of these elements.
    MapCanvas->SetManipulationMode(Platform::ManipulationModes::All);
    LvBrowse->SetIsItemClickEnabled(true);
    LvThemes->SetIsItemClickEnabled(true);
    LvMyMaps->SetItemTemplate([this](const std::any& item) { return BuildMapRow(item); }, this);
    MapCanvas->SizeChanged += [this](Platform::CanvasControl&, Platform::SizeChangedEventArgs& e) {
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

    Platform::ListViewRow row(panel.Widget(), markup);
    row.Connect(46, panel);
    row.Connect(47, use);
    row.Connect(48, remove);
    return row;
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

namespace {

// Handlers as the element events take them; what a handler returns (a
// fire-and-forget coroutine) is dropped.
template <class Page, class R, class Sender, class Args>
std::function<void(Sender&, Args&)> Handler(Page* page, R (Page::*method)(Sender&, Args&))
{
    return [page, method](Sender& sender, Args& args) { (page->*method)(sender, args); };
}

} // namespace

void MainPage::Connect(int connectionId, Platform::DependencyObject& target)
{
    using namespace Platform;
    switch (connectionId) {
    case 1:
        MapCanvas = &ElementCast<CanvasControl>(target);
        MapCanvas->Draw += Handler(this, &MainPage::MapCanvas_Draw);
        MapCanvas->PointerPressed += Handler(this, &MainPage::MapCanvas_PointerPressed);
        MapCanvas->PointerMoved += Handler(this, &MainPage::MapCanvas_PointerMoved);
        MapCanvas->PointerReleased += Handler(this, &MainPage::MapCanvas_PointerReleased);
        MapCanvas->PointerWheelChanged += Handler(this, &MainPage::MapCanvas_PointerWheelChanged);
        MapCanvas->ManipulationDelta += Handler(this, &MainPage::MapCanvas_ManipulationDelta);
        MapCanvas->SizeChanged += Handler(this, &MainPage::MapCanvas_SizeChanged);
        break;
    case 2:
        BtnMapManager = &ElementCast<Button>(target);
        BtnMapManager->Click += Handler(this, &MainPage::BtnMapManager_Click);
        break;
    case 3:
        BtnDownloadHere = &ElementCast<Button>(target);
        BtnDownloadHere->Click += Handler(this, &MainPage::BtnDownloadHere_Click);
        break;
    case 4: ProgressOverlay = &ElementCast<Grid>(target); break;
    case 5: MapManagerPanel = &ElementCast<Grid>(target); break;
    case 6: ThemePanel = &ElementCast<Grid>(target); break;
    case 7:
        MenuScrim = &ElementCast<Rectangle>(target);
        MenuScrim->PointerPressed += Handler(this, &MainPage::MenuScrim_PointerPressed);
        break;
    case 8: SideMenu = &ElementCast<Grid>(target); break;
    case 9: PreferencesPanel = &ElementCast<Grid>(target); break;
    case 10: TxtVersion = &ElementCast<TextBlock>(target); break;
    case 11: TxtBuildDate = &ElementCast<TextBlock>(target); break;
    case 12: ElementCast<Button>(target).Click += Handler(this, &MainPage::BtnClearCache_Click); break;
    case 13: TxtCacheJsonSize = &ElementCast<TextBlock>(target); break;
    case 14: ElementCast<Button>(target).Click += Handler(this, &MainPage::BtnClearPartial_Click); break;
    case 15: TxtCachePartialSize = &ElementCast<TextBlock>(target); break;
    case 16: ElementCast<Button>(target).Click += Handler(this, &MainPage::BtnClearPbf_Click); break;
    case 17: TxtCachePbfSize = &ElementCast<TextBlock>(target); break;
    case 18:
        TglDeletePbfAfterImport = &ElementCast<ToggleSwitch>(target);
        TglDeletePbfAfterImport->Toggled += Handler(this, &MainPage::TglDeletePbfAfterImport_Toggled);
        break;
    case 19:
        TglKeepDisplayOn = &ElementCast<ToggleSwitch>(target);
        TglKeepDisplayOn->Toggled += Handler(this, &MainPage::TglKeepDisplayOn_Toggled);
        break;
    case 20: ElementCast<Button>(target).Click += Handler(this, &MainPage::BtnClosePreferences_Click); break;
    case 21: MenuTransform = &ElementCast<TranslateTransform>(target); break;
    case 22: MenuSlideIn = &ElementCast<Storyboard>(target); break;
    case 23: MenuSlideOut = &ElementCast<Storyboard>(target); break;
    case 24:
        BtnMenuManageMaps = &ElementCast<Button>(target);
        BtnMenuManageMaps->Click += Handler(this, &MainPage::BtnMenuManageMaps_Click);
        break;
    case 25:
        BtnMenuThemes = &ElementCast<Button>(target);
        BtnMenuThemes->Click += Handler(this, &MainPage::BtnMenuThemes_Click);
        break;
    case 26:
        BtnMenuPreferences = &ElementCast<Button>(target);
        BtnMenuPreferences->Click += Handler(this, &MainPage::BtnMenuPreferences_Click);
        break;
    case 27: LvThemes = &ElementCast<ListView>(target); break;
    case 28: ElementCast<Button>(target).Click += Handler(this, &MainPage::BtnCloseTheme_Click); break;
    case 29: MyMapsPanel = &ElementCast<Grid>(target); break;
    case 30: WorldMapPanel = &ElementCast<Grid>(target); break;
    case 31: BrowsePanel = &ElementCast<Grid>(target); break;
    case 32:
        LvBrowse = &ElementCast<ListView>(target);
        LvBrowse->ItemClick += Handler(this, &MainPage::LvBrowse_ItemClick);
        break;
    case 33:
        BtnDownloadAll = &ElementCast<Button>(target);
        BtnDownloadAll->Click += Handler(this, &MainPage::BtnDownloadAll_Click);
        break;
    case 34:
        BtnBrowseBack = &ElementCast<Button>(target);
        BtnBrowseBack->Click += Handler(this, &MainPage::BtnBrowseBack_Click);
        break;
    case 35: TxtBrowseStatus = &ElementCast<TextBlock>(target); break;
    case 36: ElementCast<Button>(target).Click += Handler(this, &MainPage::BtnRefreshCatalog_Click); break;
    case 37:
        WorldMapCanvas = &ElementCast<CanvasControl>(target);
        WorldMapCanvas->Draw += Handler(this, &MainPage::WorldMapCanvas_Draw);
        WorldMapCanvas->PointerPressed += Handler(this, &MainPage::WorldMapCanvas_PointerPressed);
        break;
    case 38: TxtWorldMapLoading = &ElementCast<TextBlock>(target); break;
    case 39:
        BtnWorldMapBack = &ElementCast<Button>(target);
        BtnWorldMapBack->Click += Handler(this, &MainPage::BtnWorldMapBack_Click);
        break;
    case 40: TxtWorldMapTitle = &ElementCast<TextBlock>(target); break;
    case 41: LvMyMaps = &ElementCast<ListView>(target); break;
    case 42: TxtMapsTotal = &ElementCast<TextBlock>(target); break;
    case 43: TxtNoMaps = &ElementCast<TextBlock>(target); break;
    case 44: ElementCast<Button>(target).Click += Handler(this, &MainPage::BtnAddMap_Click); break;
    case 45: ElementCast<Button>(target).Click += Handler(this, &MainPage::BtnWorldMap_Click); break;
    case 46: ElementCast<StackPanel>(target).Tapped += Handler(this, &MainPage::MapItem_Tapped); break;
    case 47: ElementCast<Button>(target).Click += Handler(this, &MainPage::BtnUseMap_Click); break;
    case 48: ElementCast<Button>(target).Click += Handler(this, &MainPage::BtnDeleteMap_Click); break;
    case 49: ElementCast<Button>(target).Click += Handler(this, &MainPage::BtnCloseManager_Click); break;
    case 50: TxtProgressTitle = &ElementCast<TextBlock>(target); break;
    case 51: TxtProgressStatus = &ElementCast<TextBlock>(target); break;
    case 52: BatchDotsPanel = &ElementCast<StackPanel>(target); break;
    case 53: DownloadProgressBar = &ElementCast<ProgressBar>(target); break;
    case 54: TxtProgressDetail = &ElementCast<TextBlock>(target); break;
    case 55:
        BtnDownload = &ElementCast<Button>(target);
        BtnDownload->Click += Handler(this, &MainPage::BtnDownload_Click);
        break;
    case 56:
        BtnCancel = &ElementCast<Button>(target);
        BtnCancel->Click += Handler(this, &MainPage::BtnCancel_Click);
        break;
    case 57: TxtCoordinates = &ElementCast<TextBlock>(target); break;
    case 58: TxtZoom = &ElementCast<TextBlock>(target); break;
    case 59:
        BtnZoomIn = &ElementCast<Button>(target);
        BtnZoomIn->Click += Handler(this, &MainPage::BtnZoomIn_Click);
        break;
    case 60:
        BtnZoomOut = &ElementCast<Button>(target);
        BtnZoomOut->Click += Handler(this, &MainPage::BtnZoomOut_Click);
        break;
    case 61:
        BtnGps = &ElementCast<Button>(target);
        BtnGps->Click += Handler(this, &MainPage::BtnGps_Click);
        break;
    case 62: GpsIcon = &ElementCast<TextBlock>(target); break;
    default: break;
    }
    _contentLoaded = true;
}

} // namespace Kelvane
