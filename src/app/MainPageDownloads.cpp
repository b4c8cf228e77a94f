// Downloads and imports: the overlay's Retry and Cancel and "download all".
// Wired already; the flows come with the downloads.
#include "app/MainPage.h"

namespace Kelvane {

void MainPage::BtnDownload_Click(Platform::Button&, Platform::RoutedEventArgs&) {}

void MainPage::BtnCancel_Click(Platform::Button&, Platform::RoutedEventArgs&) {}

void MainPage::BtnDownloadAll_Click(Platform::Button&, Platform::RoutedEventArgs&) {}

} // namespace Kelvane
