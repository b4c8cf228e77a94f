// The page's settings, its saved view and the installed-map records.
#include "app/InstalledMapRecords.h"
#include "app/MainPage.h"
#include "app/OrderedStringMap.h"
#include "app/OrderedStringSet.h"
#include "app/PageSettings.h"
#include "rendering/MapTheme.h"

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

const Rendering::MapTheme& MainPage::LoadTheme()
{
    return PageSettings::LoadTheme();
}

bool MainPage::LoadKeepDisplayOn()
{
    return PageSettings::LoadKeepDisplayOn();
}

bool MainPage::LoadDeletePbfAfterImport()
{
    return PageSettings::LoadDeletePbfAfterImport();
}

void MainPage::SaveKeepDisplayOn(bool value)
{
    PageSettings::SaveKeepDisplayOn(value);
}

void MainPage::SaveDeletePbfAfterImport(bool value)
{
    PageSettings::SaveDeletePbfAfterImport(value);
}

OrderedStringSet MainPage::LoadInstalledRegions()
{
    return InstalledMapRecords::LoadInstalledRegions();
}

OrderedStringMap MainPage::LoadMapNames()
{
    return InstalledMapRecords::LoadMapNames();
}

OrderedStringMap MainPage::LoadRegionCountryMap()
{
    return InstalledMapRecords::LoadRegionCountryMap();
}

void MainPage::SaveInstalledRegions(const OrderedStringSet& regions)
{
    InstalledMapRecords::SaveInstalledRegions(regions);
}

void MainPage::SaveMapNames(const OrderedStringMap& names)
{
    InstalledMapRecords::SaveMapNames(names);
}

void MainPage::SaveRegionCountryMap(const OrderedStringMap& regionMap)
{
    InstalledMapRecords::SaveRegionCountryMap(regionMap);
}

void MainPage::SetActiveMapId(const std::string& mapId)
{
    _openMap.SetActiveMapId(mapId);
}

void MainPage::SetMapName(const std::string& mapId, const std::string& name)
{
    InstalledMapRecords::SetMapName(mapId, name);
}

void MainPage::RemoveMapName(const std::string& mapId)
{
    InstalledMapRecords::RemoveMapName(mapId);
}

void MainPage::RegisterInstalledRegion(const std::string& regionId, const std::string& mapId)
{
    InstalledMapRecords::RegisterInstalledRegion(regionId, mapId);
}

void MainPage::UnregisterMapRegions(const std::string& mapId)
{
    InstalledMapRecords::UnregisterMapRegions(mapId, _catalog.get());
}

} // namespace Kelvane
