// The side menu, the theme chooser, the preferences and cache clearing. The
// markup wires all of them; until the menu itself is built the menu button
// opens the installed-maps list straight away, and the rest does nothing.
#include "app/MainPage.h"

namespace Kelvane {

void MainPage::BtnMapManager_Click(Platform::Button&, Platform::RoutedEventArgs&)
{
    ShowMapManager(false);
}

void MainPage::CloseSideMenu(std::function<void()> action)
{
    // Without the slide the menu closes at once; the action follows it.
    SideMenu->SetVisibility(Platform::Visibility::Collapsed);
    MenuScrim->SetVisibility(Platform::Visibility::Collapsed);
    _pendingMenuAction = nullptr;
    if (action) action();
}

void MainPage::MenuScrim_PointerPressed(Platform::Rectangle&, Platform::PointerRoutedEventArgs&) {}

void MainPage::BtnMenuManageMaps_Click(Platform::Button&, Platform::RoutedEventArgs&) {}

void MainPage::BtnMenuThemes_Click(Platform::Button&, Platform::RoutedEventArgs&) {}

void MainPage::BtnMenuPreferences_Click(Platform::Button&, Platform::RoutedEventArgs&) {}

void MainPage::BtnCloseTheme_Click(Platform::Button&, Platform::RoutedEventArgs&) {}

void MainPage::BtnClosePreferences_Click(Platform::Button&, Platform::RoutedEventArgs&) {}

void MainPage::BtnClearCache_Click(Platform::Button&, Platform::RoutedEventArgs&) {}

void MainPage::BtnClearPartial_Click(Platform::Button&, Platform::RoutedEventArgs&) {}

void MainPage::BtnClearPbf_Click(Platform::Button&, Platform::RoutedEventArgs&) {}

void MainPage::TglDeletePbfAfterImport_Toggled(Platform::ToggleSwitch&, Platform::RoutedEventArgs&) {}

void MainPage::TglKeepDisplayOn_Toggled(Platform::ToggleSwitch&, Platform::RoutedEventArgs&) {}

} // namespace Kelvane
