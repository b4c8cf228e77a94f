// The side menu, the preferences and the clearing of cached files.
#include "app/MainPage.h"

#include "app/NumberText.h"
#include "app/PageSettings.h"
#include "download/GeofabrikGeoIndex.h"
#include "download/MapDownloadManager.h"
#include "platform/app/BuildDate.h"
#include "platform/app/PackageVersion.h"
#include "platform/async/OperationCanceledException.h"
#include "platform/storage/MapsFolder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Rectangle.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/ToggleSwitch.h"
#include "platform/ui/TranslateTransform.h"

#include <algorithm>
#include <array>
#include <system_error>

namespace Kelvane {

using Platform::Visibility;

namespace {

// The patterns tell the three kinds of cached file apart by how the name ends. A name such as
// "a.osm.pbf.partial" ends in ".partial" and not in ".osm.pbf", so it counts as a partial download
// only.
constexpr std::string_view ExtractPattern = "*.osm.pbf";
constexpr std::string_view PartialPattern = "*.partial";
constexpr std::string_view CataloguePattern = "*.json";

// Where the menu starts its slide-in from.
constexpr double MenuStartOffset = 400;

// Indexed from zero, so a calendar month is lowered by one before the lookup.
constexpr std::array<const char*, 12> MonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The cache patterns are "*" and a suffix; compared ordinally.
bool MatchesPattern(std::string_view name, std::string_view pattern) noexcept
{
    // A pattern without a leading star must equal the whole name. With one, the rest is a suffix:
    // "*.json" leaves ".json", which "index.json" ends with.
    if (!pattern.starts_with('*')) return name == pattern;
    return name.ends_with(pattern.substr(1));
}

// The files of the folder (not its subfolders) whose names match; none when
// the folder cannot be listed.
std::optional<std::vector<std::filesystem::path>> ListMatchingFiles(const std::filesystem::path& folder,
                                                                    std::string_view pattern)
{
    // The result is all or nothing: an error on opening, on stepping or on one entry drops the
    // names gathered so far, so callers don't work from a partial list.
    std::vector<std::filesystem::path> files;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return std::nullopt;
    for (const std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
        if (error) return std::nullopt;
        const std::filesystem::directory_entry& entry = *entries;
        if (!MatchesPattern(entry.path().filename().string(), pattern)) continue;
        // The type is asked only after the name has matched, so an entry of no interest can't fail
        // the listing here. A folder with a matching name is left out.
        const bool isFile = entry.is_regular_file(error);
        if (error) return std::nullopt;
        if (isFile) files.push_back(entry.path());
    }
    // A failed increment turns the iterator into the end iterator, which leaves the loop before
    // the check at its top can run. Without this line a broken-off listing would pass for a
    // complete one.
    if (error) return std::nullopt;
    return files;
}

} // namespace

void MainPage::BtnMapManager_Click(Platform::Button&, Platform::RoutedEventArgs&)
{
    OpenSideMenu();
}

void MainPage::OpenSideMenu()
{
    // Scrim and menu are made visible before the animation begins, and the offset is set first so
    // that the menu does not show at its resting place for a moment.
    MenuScrim->SetVisibility(Visibility::Visible);
    SideMenu->SetVisibility(Visibility::Visible);
    MenuTransform->SetY(MenuStartOffset);
    MenuSlideIn->Begin();
}

// Runs the action only after the slide-out has ended, from OnMenuSlideOutCompleted; an empty
// action just closes the menu. Closing again before that replaces the waiting action, so the last
// request counts.
void MainPage::CloseSideMenu(std::function<void()> action)
{
    // Never hooked twice, however often the menu is closed meanwhile.
    if (_menuSlideOutHook) MenuSlideOut->Completed -= _menuSlideOutHook;
    _pendingMenuAction = std::move(action);
    _menuSlideOutHook = MenuSlideOut->Completed += [this](Platform::Storyboard& sender) {
        OnMenuSlideOutCompleted(sender);
    };
    // A slide-in still running would pull the menu back.
    MenuSlideIn->Stop();
    MenuSlideOut->Begin();
}

void MainPage::OnMenuSlideOutCompleted(Platform::Storyboard& sender)
{
    // The handler serves one slide-out and removes itself; 0 then marks that none is hooked, which
    // CloseSideMenu tests before it unhooks.
    sender.Completed -= _menuSlideOutHook;
    _menuSlideOutHook = 0;
    SideMenu->SetVisibility(Visibility::Collapsed);
    MenuScrim->SetVisibility(Visibility::Collapsed);
    // The action is taken out of the field before it is called, because it may itself call
    // CloseSideMenu and store a new one there. The explicit nullptr is needed as a moved-from
    // std::function has no specified content.
    std::function<void()> action = std::move(_pendingMenuAction);
    _pendingMenuAction = nullptr;
    if (action) action();
}

void MainPage::MenuScrim_PointerPressed(Platform::Rectangle&, Platform::PointerRoutedEventArgs&)
{
    CloseSideMenu(nullptr);
}

void MainPage::BtnMenuManageMaps_Click(Platform::Button&, Platform::RoutedEventArgs&)
{
    CloseSideMenu([this] { ShowMapManager(false); });
}

void MainPage::BtnMenuThemes_Click(Platform::Button&, Platform::RoutedEventArgs&)
{
    CloseSideMenu([this] { BtnThemeSelector_Click(); });
}

void MainPage::BtnMenuPreferences_Click(Platform::Button&, Platform::RoutedEventArgs&)
{
    CloseSideMenu([this] { ShowPreferences(); });
}

void MainPage::ShowPreferences()
{
    // The switches are filled from the running objects, not from the stored settings, and the
    // cache sizes are measured anew at each opening.
    PreferencesPanel->SetVisibility(Visibility::Visible);
    TglKeepDisplayOn->SetIsOn(_gps.KeepDisplayOn());
    TglDeletePbfAfterImport->SetIsOn(_jobs.DeletePbfAfterImport());
    TxtVersion->SetText(FormatVersion(Platform::PackageVersion::Current()));
    TxtBuildDate->SetText(FormatBuildDate(Platform::BuildDate::Current()));
    UpdateCacheSizes();
}

std::string MainPage::FormatVersion(const Platform::PackageVersion& version)
{
    return "Kelvane " + std::to_string(version.Major) + "." + std::to_string(version.Minor) + "." +
           std::to_string(version.Build) + "." + std::to_string(version.Revision);
}

std::string MainPage::FormatBuildDate(const Platform::BuildDate& date)
{
    // A month outside 1 to 12 falls back to index 0, so the lookup stays within the table. Month 3
    // gives index 2, "Mar".
    const std::size_t month = date.Month >= 1 && date.Month <= 12 ? static_cast<std::size_t>(date.Month - 1) : 0;
    return "Built " + std::to_string(date.Day) + ". " + MonthNames[month] + " " + std::to_string(date.Year);
}

void MainPage::BtnClosePreferences_Click(Platform::Button&, Platform::RoutedEventArgs&)
{
    PreferencesPanel->SetVisibility(Visibility::Collapsed);
}

void MainPage::TglKeepDisplayOn_Toggled(Platform::ToggleSwitch& sender, Platform::RoutedEventArgs&)
{
    // The running value changes first, then the stored one; UpdateDisplayRequest comes last so
    // that it finds the new value in place.
    _gps.SetKeepDisplayOn(sender.IsOn());
    PageSettings::SaveKeepDisplayOn(sender.IsOn());
    UpdateDisplayRequest();
}

void MainPage::TglDeletePbfAfterImport_Toggled(Platform::ToggleSwitch& sender, Platform::RoutedEventArgs&)
{
    _jobs.SetDeletePbfAfterImport(sender.IsOn());
    PageSettings::SaveDeletePbfAfterImport(sender.IsOn());
}

void MainPage::UpdateCacheSizes()
{
    std::filesystem::path maps;
    try {
        maps = Platform::GetMapsFolder();
    } catch (...) {
        // No maps folder: nothing is cached; every size reads "None".
    }
    // When no folder was found the path is still empty, and SumFileSizes answers 0 for that
    // without touching the disk.
    TxtCachePbfSize->SetText(FormatCacheSize(SumFileSizes(maps, ExtractPattern)));
    TxtCachePartialSize->SetText(FormatCacheSize(SumFileSizes(maps, PartialPattern)));
    TxtCacheJsonSize->SetText(FormatCacheSize(SumFileSizes(maps, CataloguePattern)));
}

std::int64_t MainPage::SumFileSizes(const std::filesystem::path& folder, std::string_view pattern)
{
    if (folder.empty()) return 0;
    const std::optional<std::vector<std::filesystem::path>> files = ListMatchingFiles(folder, pattern);
    if (!files) return 0;
    std::int64_t total = 0;
    for (const std::filesystem::path& file : *files) {
        std::error_code error;
        const std::uintmax_t length = std::filesystem::file_size(file, error);
        // One file whose size can't be read makes the whole sum 0, which is shown as "None"; a sum
        // that lacks a file is not shown.
        if (error) return 0;
        total += static_cast<std::int64_t>(length);
    }
    return total;
}

std::string MainPage::FormatCacheSize(std::int64_t bytes)
{
    // Only exactly 0 bytes reads "None". The divisor is 1024 times 1024, so 1572864 bytes come to
    // 1.5.
    if (bytes == 0) return "None";
    return NumberText::Fixed(static_cast<double>(bytes) / 1048576.0, 1) + " MB";
}

void MainPage::DeleteCacheFiles(std::string_view pattern)
{
    std::filesystem::path maps;
    try {
        maps = Platform::GetMapsFolder();
    } catch (...) {
        return;
    }
    // The list is complete before the first removal, so the folder is not changed while it is
    // being walked.
    const std::optional<std::vector<std::filesystem::path>> files = ListMatchingFiles(maps, pattern);
    if (!files) return;
    // The running job's extract and partial download stay: it reads or writes them.
    std::vector<std::string> inUse;
    if (_jobs.IsRunning() && _jobs.CurrentJob()) {
        inUse.push_back(_jobs.CurrentJob()->FileName);
        inUse.push_back(_jobs.CurrentJob()->FileName + std::string(Download::MapDownloadManager::PartialSuffix));
    }
    for (const std::filesystem::path& file : *files) {
        // Comparing bare names is enough, since the files all come from the one folder without its
        // subfolders.
        if (std::ranges::find(inUse, file.filename().string()) != inUse.end()) continue;
        std::error_code error;
        std::filesystem::remove(file, error); // one that cannot go is left; the next is tried
    }
}

void MainPage::BtnClearPbf_Click(Platform::Button&, Platform::RoutedEventArgs&)
{
    DeleteCacheFiles(ExtractPattern);
    UpdateCacheSizes();
}

void MainPage::BtnClearPartial_Click(Platform::Button&, Platform::RoutedEventArgs&)
{
    DeleteCacheFiles(PartialPattern);
    UpdateCacheSizes();
}

Platform::FireAndForget MainPage::BtnClearCache_Click(Platform::Button& sender, Platform::RoutedEventArgs&)
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    // A load that someone awaits ends first: its caller goes on with the
    // object it started, and an outline load holds the catalogue.
    sender.SetIsEnabled(false);
    // Tested again after every wait, because another load may have begun in the meantime. Both
    // indexes must be idle at the same moment before either is replaced.
    while (_catalog->IsLoading() || _geometryIndex->IsLoading()) {
        try {
            if (_catalog->IsLoading()) {
                co_await _catalog->WhenLoadsEndAsync();
            } else {
                co_await _geometryIndex->WhenLoadsEndAsync();
            }
        } catch (const Platform::OperationCanceledException&) {
            co_return; // the loop went: the application is ending
        }
        // The page may have gone during the wait, so the watch is asked before any member or the
        // button is used again.
        if (alive.Expired()) co_return;
    }
    sender.SetIsEnabled(true);
    // There is no wait from here to the end, so no other code on this thread can start a load
    // between the deletion and the exchange of the two indexes.
    DeleteCacheFiles(CataloguePattern);
    // Empty: the next use loads them afresh, from the provider now.
    _catalog = std::make_unique<Download::GeofabrikIndex>(CatalogueServer());
    _geometryIndex = std::make_unique<Download::GeofabrikGeoIndex>(CatalogueServer());
    UpdateCacheSizes();
}

} // namespace Kelvane
