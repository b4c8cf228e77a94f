#pragma once

#include "app/BoolToActiveColorConverter.h"
#include "app/BoolToFontWeightConverter.h"
#include "app/controllers/GpsController.h"
#include "app/controllers/JobRunner.h"
#include "app/controllers/OpenMapController.h"
#include "basemap/NaturalEarthIndex.h"
#include "data/MapBounds.h"
#include "download/DownloadServer.h"
#include "download/GeofabrikIndex.h"
#include "platform/app/Page.h"
#include "platform/async/FireAndForget.h"
#include "platform/async/LifetimeGuard.h"
#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/events/Event.h"
#include "rendering/MapViewport.h"

#include <any>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvane::Basemap {
struct GeoToCanvas;
class RegionPickerLayer;
class WorldBasemapRenderer;
} // namespace Kelvane::Basemap

namespace Kelvane::Download {
class GeofabrikGeoIndex;
} // namespace Kelvane::Download

namespace Kelvane::Platform {
class Application;
struct BackRequestedEventArgs;
class Border;
struct BuildDate;
class Button;
class CanvasControl;
struct CanvasDrawEventArgs;
class CanvasDrawingSession;
struct Color;
class DisplayRequest;
class DispatcherTimer;
class Grid;
class ICanvasResourceCreator;
struct ItemClickEventArgs;
class ListView;
class ListViewRow;
struct ManipulationDeltaRoutedEventArgs;
class Markup;
struct PackageVersion;
struct PointerRoutedEventArgs;
class ProgressBar;
class Rectangle;
struct SizeChangedEventArgs;
class StackPanel;
class Storyboard;
struct SuspendingEventArgs;
class SystemNavigationManager;
struct TappedRoutedEventArgs;
class TextBlock;
class ToggleSwitch;
class TranslateTransform;
struct VisibilityChangedEventArgs;
class Window;
} // namespace Kelvane::Platform

namespace Kelvane::Rendering {
struct MapTheme;
} // namespace Kelvane::Rendering

namespace Kelvane {

// The one page: the map canvas with its buttons and texts, the map manager,
// the panels and the overlay, and all state that lives as long as the window.
// Its operations are split into files by concern (MainPage*.cpp). UI thread.
//
// Needs a current Platform::Application and Platform::Window when it is made:
// it hooks their lifecycle events.
class MainPage final : public Platform::Page {
public:
    // The markup file in the assets folder.
    static constexpr std::string_view MarkupFileName = "MainPage.ui";

    MainPage();
    ~MainPage() override;

    // "HH:mm:ss.fff <message>" into startup.log; never fails.
    static void Log(std::string_view message);

private:
    friend struct MainPageProbe; // the page tests
    friend struct MenuProbe; // the tests of the menu, the panels and the details dialog

    // Construction (MainPage.cpp).
    // Loads the markup and binds each element field to the element of its name.
    void InitializeComponent();
    // An installed-maps row from the row template, its elements bound by name.
    Platform::ListViewRow BuildMapRow(const std::any& item);
    void LayoutPanels(double width, double height);
    // The extract provider's address for the catalogue objects, read afresh at every request.
    static Download::DownloadServerSetting CatalogueServer();
    void UnhookLifecycleEvents() noexcept;

    // Lifecycle (MainPageLifecycle.cpp).
    void OnAppSuspending(Platform::Application& sender, Platform::SuspendingEventArgs& e);
    void OnAppResuming(Platform::Application& sender);
    void OnWindowVisibilityChanged(Platform::Window& sender, Platform::VisibilityChangedEventArgs& e);
    void MainPage_Unloaded(Platform::Page& sender, Platform::RoutedEventArgs& e);
    void OnBackRequested(Platform::SystemNavigationManager& sender, Platform::BackRequestedEventArgs& e);

    // Start-up (MainPageStartup.cpp).
    Platform::FireAndForget MainPage_Loaded(Platform::Page& sender, Platform::RoutedEventArgs& e);
    Platform::Task<void> InitializeAsync();

    // The saved view (MainPageSettings.cpp).
    void SaveViewport();
    bool HasSavedViewport();
    void LoadViewport();

    // Map input and redraw (MainPageInput.cpp).
    Platform::FireAndForget RedrawMap();
    void MapCanvas_PointerPressed(Platform::CanvasControl& sender, Platform::PointerRoutedEventArgs& e);
    void MapCanvas_PointerMoved(Platform::CanvasControl& sender, Platform::PointerRoutedEventArgs& e);
    void MapCanvas_PointerReleased(Platform::CanvasControl& sender, Platform::PointerRoutedEventArgs& e);
    void MapCanvas_PointerWheelChanged(Platform::CanvasControl& sender, Platform::PointerRoutedEventArgs& e);
    void MapCanvas_ManipulationDelta(Platform::CanvasControl& sender, Platform::ManipulationDeltaRoutedEventArgs& e);
    void MapCanvas_SizeChanged(Platform::CanvasControl& sender, Platform::SizeChangedEventArgs& e);
    void BtnZoomIn_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);
    void BtnZoomOut_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);

    // Frame drawing and the world basemap (MainPageDraw.cpp).
    void MapCanvas_Draw(Platform::CanvasControl& sender, Platform::CanvasDrawEventArgs& args);
    Platform::FireAndForget EnsureWorldBasemapAsync();

    // GPS on the page (MainPageGps.cpp): the controller's state applied.
    friend struct GpsProbe; // the GPS and lifecycle page tests
    void HookGps();
    void StartGps();
    void StopGps();
    void BtnGps_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);
    Platform::FireAndForget EnsureGpsCache();
    void UpdateGpsIndicator();
    void SetGpsGlyph(Platform::Color color, bool following);
    void UpdateDisplayRequest();
    void RequestDisplayActive();
    void ReleaseDisplayRequest();

    // Side menu, preferences and cache clearing (MainPageMenu.cpp).
    void BtnMapManager_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);
    void OpenSideMenu();
    void CloseSideMenu(std::function<void()> action);
    void OnMenuSlideOutCompleted(Platform::Storyboard& sender);
    void MenuScrim_PointerPressed(Platform::Rectangle& sender, Platform::PointerRoutedEventArgs& e);
    void BtnMenuManageMaps_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);
    void BtnMenuThemes_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);
    void BtnMenuPreferences_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);
    void ShowPreferences();
    static std::string FormatVersion(const Platform::PackageVersion& version);
    static std::string FormatBuildDate(const Platform::BuildDate& date);
    void BtnClosePreferences_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);
    void UpdateCacheSizes();
    static std::int64_t SumFileSizes(const std::filesystem::path& folder, std::string_view pattern);
    static std::string FormatCacheSize(std::int64_t bytes);
    void DeleteCacheFiles(std::string_view pattern);
    Platform::FireAndForget BtnClearCache_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);
    void BtnClearPartial_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);
    void BtnClearPbf_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);
    void TglDeletePbfAfterImport_Toggled(Platform::ToggleSwitch& sender, Platform::RoutedEventArgs& e);
    void TglKeepDisplayOn_Toggled(Platform::ToggleSwitch& sender, Platform::RoutedEventArgs& e);

    // The theme chooser (MainPageThemes.cpp).
    void BtnThemeSelector_Click();
    void BtnCloseTheme_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);
    void RefreshThemeList();
    Platform::ListViewRow BuildThemeRow(const std::any& item);
    void LvThemes_ItemClick(Platform::ListView& sender, Platform::ItemClickEventArgs& e);
    void SaveThemeId(const std::string& id);

    // The map manager: installed maps, switching, deletion (MainPageMapManager.cpp).
    void ShowMapManager(bool browse);
    Platform::FireAndForget RefreshMyMapsList();
    // The list from the records now and the catalogue as loaded now.
    void FillMyMapsList();
    Platform::Task<void> SwitchToMap(std::string mapId);
    // The map just imported, drawn and centred on.
    void ShowImportedMap();
    // After an opening: the map centred on, the overlay gone, GPS and the redraw started.
    void ShowOpenedMap(const std::optional<Data::MapBounds>& bounds);
    // Centres the view on the map's extent, zoomed in when the map would be
    // too small to see (MapViewport::IsSmallOnScreen).
    void CenterOnMap(const std::optional<Data::MapBounds>& bounds);
    void ZoomToSmallMap(const Data::MapBounds& box);
    // A fit asked for before the canvas had its size.
    std::optional<Data::MapBounds> _pendingMapFit;
    // Shows a text about the maps in a dialog, after those queued before it;
    // a dialog that cannot be shown is passed over (the text is in the log).
    Platform::FireAndForget ShowMapNotice(std::string text);
    Platform::Task<void> DeleteMapFiles(std::string mapId);
    Platform::FireAndForget BtnUseMap_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);
    Platform::FireAndForget BtnDeleteMap_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);
    void BtnCloseManager_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);

    // The map details dialog (MainPageMapDetails.cpp).
    Platform::FireAndForget MapItem_Tapped(Platform::StackPanel& sender, Platform::TappedRoutedEventArgs& e);
    void BuildMapRegionsContent(const std::vector<std::string>& regionIds, Platform::StackPanel& panel);
    // Loads the catalogue and builds the panel again with its names and groups.
    Platform::FireAndForget FillInMapRegionsAsync(std::vector<std::string> regionIds,
                                                  std::shared_ptr<Platform::StackPanel> panel);

    // Region browser (MainPageBrowser.cpp).
    void ShowBrowseLevel(std::optional<std::string> parentId);
    void LvBrowse_ItemClick(Platform::ListView& sender, Platform::ItemClickEventArgs& e);
    void BtnBrowseBack_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);
    void BtnRefreshCatalog_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);
    void BtnAddMap_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);

    // The download offer (MainPageDownloadOffer.cpp).
    void ScheduleDownloadHereCheck();
    void BtnDownloadHere_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);

    // Downloads and imports (MainPageDownloads.cpp).
    void BtnDownload_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);
    void BtnCancel_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);

    // Batches (MainPageBatch.cpp).
    void BtnDownloadAll_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);

    // Region picker (MainPagePicker.cpp).
    void WorldMapCanvas_Draw(Platform::CanvasControl& sender, Platform::CanvasDrawEventArgs& args);
    void WorldMapCanvas_PointerPressed(Platform::CanvasControl& sender, Platform::PointerRoutedEventArgs& e);
    void BtnWorldMapBack_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);
    void BtnWorldMap_Click(Platform::Button& sender, Platform::RoutedEventArgs& e);
    void ShowWorldMapLevel(std::string level, std::optional<std::string> key);
    void OnWorldMapCountryTapped(Basemap::NaturalEarthIndex::CountryPointer country);
    void OpenRegionBrowser(const std::string& regionId);
    void SetWorldMapBoundsFromCountries(const Basemap::NaturalEarthIndex::CountryList& countries);
    void SetWorldMapBoundsFromRegions(const Download::GeofabrikIndex::RegionList& regions);
    void DrawWorldMapCountries(Platform::CanvasDrawingSession& drawingSession,
                               Platform::ICanvasResourceCreator& resourceCreator,
                               const Basemap::GeoToCanvas& transform);
    void DrawWorldMapRegions(Platform::CanvasDrawingSession& drawingSession,
                             Platform::ICanvasResourceCreator& resourceCreator,
                             const Basemap::GeoToCanvas& transform);

    // Whether the page still exists, for coroutines that resume after a wait.
    Platform::LifetimeGuard _lifetime;

    // The fields of the page, in their order.
    Rendering::MapViewport _viewport;
    // The open map, its renderer and the active map's id.
    OpenMapController _openMap{_viewport, [this] { return _catalog.get(); }};
    // Shared so that a load outlives the page it was started for.
    std::shared_ptr<Basemap::WorldBasemapRenderer> _basemap;
    GpsController _gps{_viewport};
    std::unique_ptr<Platform::DisplayRequest> _displayRequest;
    bool _displayRequestActive = false;
    bool _isDragging = false;
    float _lastPointerX = 0;
    float _lastPointerY = 0;
    Download::GeofabrikIndex::RegionPtr _downloadHereRegion;
    std::unique_ptr<Platform::DispatcherTimer> _downloadHereTimer;
    std::unique_ptr<Download::GeofabrikIndex> _catalog;
    std::unique_ptr<Download::GeofabrikGeoIndex> _geometryIndex;
    std::unique_ptr<Basemap::NaturalEarthIndex> _countries;
    std::vector<std::string> _browseStack;
    std::vector<std::string> _worldLevelStack;
    // The light theme until the settings name another.
    const Rendering::MapTheme* _theme;
    std::function<void()> _pendingMenuAction;
    std::optional<Basemap::NaturalEarthIndex::CountryList> _worldShapes;
    std::optional<Download::GeofabrikIndex::RegionList> _worldSubRegions;
    std::string _worldLevel = "world";
    std::optional<std::string> _worldContinent;
    double _worldMinLat = -85;
    double _worldMinLon = -180;
    double _worldMaxLat = 85;
    double _worldMaxLon = 180;
    std::optional<std::string> _browseParentId;
    std::optional<std::vector<std::shared_ptr<Platform::Border>>> _batchDots;
    bool IsBasemapLoading = false;
    // Whether a view was saved by an earlier run (read with the saved view).
    bool _viewportSavedBeforeStart = false;
    // Why the constructor could not read the settings; start-up fails with it.
    std::exception_ptr _settingsFailure;
    // The settings were reset after a damaged file: start-up says so.
    std::string _settingsResetNotice;
    // The map texts waiting for their dialog, and whether one is up.
    std::deque<std::string> _mapNotices;
    bool _showingMapNotices = false;

    // The elements, each bound to the markup's element of its name. The markup owns them.
    Platform::CanvasControl* MapCanvas = nullptr;
    Platform::Button* BtnMapManager = nullptr;
    Platform::Button* BtnDownloadHere = nullptr;
    Platform::Grid* ProgressOverlay = nullptr;
    Platform::Grid* MapManagerPanel = nullptr;
    Platform::Grid* ThemePanel = nullptr;
    Platform::Rectangle* MenuScrim = nullptr;
    Platform::Grid* SideMenu = nullptr;
    Platform::Grid* PreferencesPanel = nullptr;
    Platform::TextBlock* TxtVersion = nullptr;
    Platform::TextBlock* TxtBuildDate = nullptr;
    Platform::TextBlock* TxtCacheJsonSize = nullptr;
    Platform::TextBlock* TxtCachePartialSize = nullptr;
    Platform::TextBlock* TxtCachePbfSize = nullptr;
    Platform::ToggleSwitch* TglDeletePbfAfterImport = nullptr;
    Platform::ToggleSwitch* TglKeepDisplayOn = nullptr;
    Platform::TranslateTransform* MenuTransform = nullptr;
    Platform::Storyboard* MenuSlideIn = nullptr;
    Platform::Storyboard* MenuSlideOut = nullptr;
    Platform::Button* BtnMenuManageMaps = nullptr;
    Platform::Button* BtnMenuThemes = nullptr;
    Platform::Button* BtnMenuPreferences = nullptr;
    Platform::ListView* LvThemes = nullptr;
    Platform::Grid* MyMapsPanel = nullptr;
    Platform::Grid* WorldMapPanel = nullptr;
    Platform::Grid* BrowsePanel = nullptr;
    Platform::ListView* LvBrowse = nullptr;
    Platform::Button* BtnDownloadAll = nullptr;
    Platform::Button* BtnBrowseBack = nullptr;
    Platform::TextBlock* TxtBrowseStatus = nullptr;
    Platform::CanvasControl* WorldMapCanvas = nullptr;
    Platform::TextBlock* TxtWorldMapLoading = nullptr;
    Platform::Button* BtnWorldMapBack = nullptr;
    Platform::TextBlock* TxtWorldMapTitle = nullptr;
    Platform::ListView* LvMyMaps = nullptr;
    Platform::TextBlock* TxtMapsTotal = nullptr;
    Platform::TextBlock* TxtNoMaps = nullptr;
    Platform::TextBlock* TxtProgressTitle = nullptr;
    Platform::TextBlock* TxtProgressStatus = nullptr;
    Platform::StackPanel* BatchDotsPanel = nullptr;
    Platform::ProgressBar* DownloadProgressBar = nullptr;
    Platform::TextBlock* TxtProgressDetail = nullptr;
    Platform::Button* BtnDownload = nullptr;
    Platform::Button* BtnCancel = nullptr;
    Platform::TextBlock* TxtCoordinates = nullptr;
    Platform::TextBlock* TxtZoom = nullptr;
    Platform::Button* BtnZoomIn = nullptr;
    Platform::Button* BtnZoomOut = nullptr;
    Platform::Button* BtnGps = nullptr;
    Platform::TextBlock* GpsIcon = nullptr;

    // Markup glue: the loaded page markup, the row template's text and the
    // converters of the installed-maps rows.
    std::shared_ptr<Platform::Markup> _markup;
    std::string _mapRowTemplate;
    BoolToActiveColorConverter _activeColorConverter;
    BoolToFontWeightConverter _fontWeightConverter;

    // The lifecycle hooks, removed again when the page goes.
    Platform::Application* _application = nullptr;
    Platform::Window* _window = nullptr;
    Platform::SystemNavigationManager* _navigation = nullptr;
    Platform::Event<>::Subscription _suspendingHook = 0;
    Platform::Event<>::Subscription _resumingHook = 0;
    Platform::Event<>::Subscription _visibilityHook = 0;
    Platform::Event<>::Subscription _backHook = 0;

    // The handlers the side menu and the theme list hook in code, kept so
    // that each is hooked at most once.
    Platform::Event<>::Subscription _menuSlideOutHook = 0;
    Platform::Event<>::Subscription _themeItemClickHook = 0;
    bool _themeRowTemplateSet = false;

    // Region browser, download offer, downloads and batches
    // (MainPageBrowser.cpp, MainPageDownloadOffer.cpp, MainPageDownloads.cpp, MainPageBatch.cpp).
    friend struct DownloadsProbe; // the download page tests
    // Loads the catalogue; what went wrong, or null.
    Platform::Task<std::exception_ptr> LoadCatalogAsync();
    Platform::FireAndForget ShowBrowseLevelAsync(std::optional<std::string> parentId);
    void ShowBrowseError(std::string title, std::string message);
    Platform::FireAndForget RefreshCatalogAsync();
    void EnsureBrowseRowTemplate();
    Platform::ListViewRow BuildBrowseRow(const std::any& item);
    Platform::FireAndForget UpdateDownloadHereButton();
    void HideDownloadHere();
    bool IsPositionInInstalledRegion(double lat, double lon);
    Platform::FireAndForget OfferDownloadHereAsync();
    Platform::FireAndForget DownloadRegion(std::string regionId);
    Platform::Task<bool> PickImportQualityAsync(std::string mapId);
    // The job runner's state applied to the overlay, and its views to the page.
    void ApplyJobOverlay(const JobOverlay& overlay);
    void OnJobView(JobRunner::View view);
    void OnJobRunningChanged(bool running);
    Platform::FireAndForget RetryDownloadAsync();
    Platform::FireAndForget DownloadAllAsync();
    void BuildBatchDots(int count);
    void UpdateBatchDots(int done, int current);
    static int BatchDotSize(int count) noexcept;

    // Downloads, imports and batches, into the open map.
    JobRunner _jobs{_openMap, [this] { return _catalog.get(); }};
    // Held while a job or batch runs.
    std::unique_ptr<Platform::DisplayRequest> _jobDisplayRequest;
    bool _browseRowTemplateSet = false;

    // Region picker (MainPagePicker.cpp).
    friend struct PickerProbe; // the picker page tests
    Platform::FireAndForget ShowWorldMapLevelAsync(std::string level, std::optional<std::string> key);
    // Loads the outlines once; a call while a load runs waits for that load.
    Platform::Task<void> EnsureRegionOutlinesAsync();
    Platform::FireAndForget LoadRegionOutlinesAsync();
    Data::MapBounds WorldMapBounds() const noexcept;
    void SetWorldMapBounds(const Data::MapBounds& box) noexcept;

    // The level changes waiting for the outline load that runs.
    std::vector<Platform::TaskCompletionSource<void>> _geometryIndexWaiters;
    // Counts the levels shown, so that a level's geometry is built once for
    // it and for the canvas size, not for every frame.
    std::uint64_t _worldLevelGeneration = 0;
    std::unique_ptr<Basemap::RegionPickerLayer> _worldMapLayer;
};

} // namespace Kelvane
