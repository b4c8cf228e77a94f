// The region picker of the map manager. Wired already; its levels and its
// drawing come with the picker.
#include "app/MainPage.h"

namespace Kelvane {

void MainPage::WorldMapCanvas_Draw(Platform::CanvasControl&, Platform::CanvasDrawEventArgs&) {}

void MainPage::WorldMapCanvas_PointerPressed(Platform::CanvasControl&, Platform::PointerRoutedEventArgs&) {}

void MainPage::BtnWorldMapBack_Click(Platform::Button&, Platform::RoutedEventArgs&) {}

void MainPage::BtnWorldMap_Click(Platform::Button&, Platform::RoutedEventArgs&) {}

} // namespace Kelvane
