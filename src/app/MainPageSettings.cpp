// The page's saved view.
#include "app/MainPage.h"

#include "app/PageSettings.h"

namespace Kelvane {

void MainPage::SaveViewport()
{
    PageSettings::SaveViewport(_viewport);
}

bool MainPage::HasSavedViewport()
{
    // As the page found the store: the canvas's first size change redraws,
    // and so saves the view, before the page is loaded, which would
    // otherwise keep a first start from ever centring on its map.
    return _viewportSavedBeforeStart;
}

void MainPage::LoadViewport()
{
    _viewportSavedBeforeStart = PageSettings::HasSavedViewport();
    PageSettings::LoadViewport(_viewport);
}

} // namespace Kelvane
