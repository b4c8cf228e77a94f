// The region browser: the catalogue listed level by level in the map manager.
#include "app/BrowseRegionItem.h"
#include "app/MainPage.h"
#include "platform/async/FailureHooks.h"
#include "platform/network/HttpRequestException.h"
#include "platform/ui/Button.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ItemClickEventArgs.h"
#include "platform/ui/ListView.h"
#include "platform/ui/TextBlock.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <simdjson.h>

#include <exception>
#include <filesystem>
#include <utility>

namespace Kelvane {

using Platform::Visibility;

namespace {

constexpr std::string_view LoadingCatalogText = "Loading catalog...";
constexpr std::string_view SelectRegionText = "Select Region";
constexpr std::string_view ErrorLoadingCatalogText = "Error loading catalog";
constexpr std::string_view RefreshingCatalogText = "Refreshing catalog...";
constexpr std::string_view RefreshFailedText = "Refresh failed: ";
constexpr std::string_view CatalogueUnavailableText =
    "The region catalogue could not be loaded. Tap \u27F3 to try again.";

// The icon font of the glyphs is not at hand on Linux: each glyph is shown
// by a symbol the common fonts have.
std::string GlyphSymbol(std::string_view glyph)
{
    if (glyph == BrowseRegionItem::FolderGlyph) return "\u25B8";
    if (glyph == BrowseRegionItem::DownloadGlyph) return "\u2913";
    if (glyph == BrowseRegionItem::ErrorGlyph) return "\u26A0";
    return std::string(glyph);
}

// Why a download of the catalogue failed, in the user's words; the log has the error itself.
std::string RefreshFailureReason(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Platform::HttpRequestException& e) {
        if (e.StatusCode()) return "the server answered HTTP " + std::to_string(*e.StatusCode());
        return "the server could not be reached";
    } catch (const simdjson::simdjson_error&) {
        return "the server's catalogue could not be read";
    } catch (const std::filesystem::filesystem_error& e) {
        return "the catalogue could not be saved to '" + e.path1().string() + "': " + e.code().message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

BrowseRegionItem RegionRow(const Download::GeofabrikIndex& catalog, const Download::GeofabrikRegion& region)
{
    return BrowseRegionItem::ForRegion(region.Id, region.Name, catalog.HasChildren(region.Id));
}

std::optional<std::string> LastOf(const std::vector<std::string>& stack)
{
    if (stack.empty()) return std::nullopt;
    return stack.back();
}

} // namespace

void MainPage::ShowBrowseLevel(std::optional<std::string> parentId) { ShowBrowseLevelAsync(std::move(parentId)); }

Platform::Task<std::exception_ptr> MainPage::LoadCatalogAsync()
{
    try {
        co_await _catalog->LoadAsync();
    } catch (...) {
        co_return std::current_exception();
    }
    co_return nullptr;
}

Platform::FireAndForget MainPage::ShowBrowseLevelAsync(std::optional<std::string> parentId)
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    EnsureBrowseRowTemplate();
    if (!_catalog->IsLoaded()) {
        TxtBrowseStatus->SetText(std::string(LoadingCatalogText));
        LvBrowse->SetItemsSource(std::vector<std::any>());
        const std::exception_ptr failure = co_await LoadCatalogAsync();
        if (alive.Expired()) co_return;
        if (failure) {
            Log("Catalog load error: " + Platform::FailureHooks::Describe(failure));
            ShowBrowseError(std::string(ErrorLoadingCatalogText), std::string(CatalogueUnavailableText));
            co_return;
        }
    }

    _browseParentId = parentId;
    if (!parentId) {
        TxtBrowseStatus->SetText(std::string(SelectRegionText));
    } else {
        // At the root the back button is left alone: there it leads to the installed maps.
        TxtBrowseStatus->SetText(_catalog->BuildPath(*parentId));
        BtnBrowseBack->SetVisibility(Visibility::Visible);
    }

    std::vector<BrowseRegionItem> items;
    const std::optional<GpsMarker> marker = parentId ? std::nullopt : _gps.Marker();
    if (marker) {
        co_await _catalog->LoadBboxesAsync();
        if (alive.Expired()) co_return;
        if (const auto region = _catalog->FindRegionAt(marker->Lat, marker->Lon)) {
            BrowseRegionItem item = RegionRow(*_catalog, *region);
            item.SectionHeader = std::string(BrowseRegionItem::CurrentRegionHeader);
            item.Subtitle = _catalog->BuildPath(region->Id);
            items.push_back(std::move(item));
        }
    }

    const Download::GeofabrikIndex::RegionList regions =
        parentId ? _catalog->GetChildren(*parentId) : _catalog->GetRoots();
    // "All regions" heads the catalogue only below a current-region row.
    bool headerPending = !items.empty();
    for (const auto& region : regions) {
        BrowseRegionItem item = RegionRow(*_catalog, *region);
        if (headerPending) {
            item.SectionHeader = std::string(BrowseRegionItem::AllRegionsHeader);
            headerPending = false;
        }
        items.push_back(std::move(item));
    }
    LvBrowse->SetItemsSource(items);

    const bool belowTopLevel = parentId && !_catalog->IsTopLevel(*parentId);
    BtnDownloadAll->SetVisibility(belowTopLevel ? Visibility::Visible : Visibility::Collapsed);
}

void MainPage::ShowBrowseError(std::string title, std::string message)
{
    TxtBrowseStatus->SetText(title);
    std::vector<BrowseRegionItem> items;
    items.push_back(BrowseRegionItem::ForError(std::move(message)));
    LvBrowse->SetItemsSource(items);
}

void MainPage::LvBrowse_ItemClick(Platform::ListView&, Platform::ItemClickEventArgs& e)
{
    const auto* item = std::any_cast<BrowseRegionItem>(&e.ClickedItem);
    if (!item || !item->Id) return;
    if (item->HasChildren) {
        _browseStack.push_back(*item->Id);
        ShowBrowseLevel(*item->Id);
    } else {
        DownloadRegion(*item->Id);
    }
}

void MainPage::BtnBrowseBack_Click(Platform::Button&, Platform::RoutedEventArgs&)
{
    if (_browseStack.empty()) {
        // The manager stays open, on its installed maps.
        BrowsePanel->SetVisibility(Visibility::Collapsed);
        MyMapsPanel->SetVisibility(Visibility::Visible);
        RefreshMyMapsList();
        return;
    }
    _browseStack.pop_back();
    ShowBrowseLevel(LastOf(_browseStack));
}

void MainPage::BtnRefreshCatalog_Click(Platform::Button&, Platform::RoutedEventArgs&) { RefreshCatalogAsync(); }

Platform::FireAndForget MainPage::RefreshCatalogAsync()
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    // The list stays while the index downloads: a failed refresh leaves the catalogue as it was.
    TxtBrowseStatus->SetText(std::string(RefreshingCatalogText));
    std::exception_ptr failure;
    try {
        co_await _catalog->RefreshAsync();
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.Expired()) co_return;
    if (failure) {
        Log("Catalog refresh error: " + Platform::FailureHooks::Describe(failure));
        const std::string status = std::string(RefreshFailedText) + RefreshFailureReason(failure);
        if (_catalog->IsLoaded()) {
            TxtBrowseStatus->SetText(status);
        } else {
            ShowBrowseError(status, std::string(CatalogueUnavailableText));
        }
        co_return;
    }
    ShowBrowseLevel(LastOf(_browseStack));
}

void MainPage::BtnAddMap_Click(Platform::Button&, Platform::RoutedEventArgs&)
{
    MyMapsPanel->SetVisibility(Visibility::Collapsed);
    BrowsePanel->SetVisibility(Visibility::Visible);
    WorldMapPanel->SetVisibility(Visibility::Collapsed);
    _browseStack.clear();
    ShowBrowseLevel(std::nullopt);
}

void MainPage::EnsureBrowseRowTemplate()
{
    if (_browseRowTemplateSet) return;
    LvBrowse->SetItemTemplate([this](const std::any& item) { return BuildBrowseRow(item); });
    _browseRowTemplateSet = true;
}

Platform::ListViewRow MainPage::BuildBrowseRow(const std::any& item)
{
    const BrowseRegionItem& region = std::any_cast<const BrowseRegionItem&>(item);
    auto* root = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    root->add_css_class("browse-row");

    auto* header = Gtk::make_managed<Gtk::Label>(region.SectionHeader.value_or(std::string()));
    header->set_xalign(0);
    header->add_css_class("browse-section");
    header->set_visible(region.SectionVisibility() == Visibility::Visible);
    root->append(*header);

    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    auto* icon = Gtk::make_managed<Gtk::Label>(GlyphSymbol(region.IconGlyph));
    icon->add_css_class("browse-icon");
    icon->set_size_request(20, -1);
    line->append(*icon);

    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    auto* name = Gtk::make_managed<Gtk::Label>(region.Name);
    name->set_xalign(0);
    name->set_wrap(true);
    name->add_css_class("browse-name");
    texts->append(*name);
    auto* subtitle = Gtk::make_managed<Gtk::Label>(region.Subtitle.value_or(std::string()));
    subtitle->set_xalign(0);
    subtitle->set_wrap(true);
    subtitle->add_css_class("browse-subtitle");
    subtitle->add_css_class("dim-label");
    subtitle->set_visible(region.SubtitleVisibility() == Visibility::Visible);
    texts->append(*subtitle);
    line->append(*texts);
    root->append(*line);

    return Platform::ListViewRow(*root);
}

} // namespace Kelvane
