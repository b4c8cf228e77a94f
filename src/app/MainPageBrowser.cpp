// The region browser and the offer to download the region under the view.
// Wired and called already; the catalogue listing comes with the downloads.
#include "app/MainPage.h"

namespace Kelvane {

void MainPage::ShowBrowseLevel(std::optional<std::string> parentId)
{
    _browseParentId = std::move(parentId);
}

void MainPage::ScheduleDownloadHereCheck()
{
    // Every redraw restarts the check; there is nothing to check yet.
}

void MainPage::BtnDownloadHere_Click(Platform::Button&, Platform::RoutedEventArgs&) {}

void MainPage::LvBrowse_ItemClick(Platform::ListView&, Platform::ItemClickEventArgs&) {}

void MainPage::BtnBrowseBack_Click(Platform::Button&, Platform::RoutedEventArgs&) {}

void MainPage::BtnRefreshCatalog_Click(Platform::Button&, Platform::RoutedEventArgs&) {}

void MainPage::BtnAddMap_Click(Platform::Button&, Platform::RoutedEventArgs&) {}

} // namespace Kelvane
