#include "app/PageSettings.h"

#include "platform/storage/SettingsStore.h"
#include "rendering/MapTheme.h"
#include "rendering/MapViewport.h"

namespace Kelvane {

using Platform::SettingsStore;

void PageSettings::SaveViewport(const Rendering::MapViewport& viewport)
{
    const std::shared_ptr<SettingsStore> store = SettingsStore::Local();
    store->SetDouble(ViewportLatKey, viewport.CenterLat);
    store->SetDouble(ViewportLonKey, viewport.CenterLon);
    store->SetDouble(ViewportZoomKey, viewport.Zoom);
}

bool PageSettings::HasSavedViewport()
{
    return SettingsStore::Local()->ContainsKey(ViewportLatKey);
}

void PageSettings::LoadViewport(Rendering::MapViewport& viewport)
{
    const std::shared_ptr<SettingsStore> store = SettingsStore::Local();
    const std::optional<double> lat = store->TryGetDouble(ViewportLatKey);
    if (!lat) return;
    const std::optional<double> lon = store->TryGetDouble(ViewportLonKey);
    if (!lon) return;
    if (!store->ContainsKey(ViewportZoomKey)) return;
    viewport.CenterLat = *lat;
    viewport.CenterLon = *lon;
    // Every start shows zoom 16 at the saved centre.
    viewport.Zoom = 16;
}

const Rendering::MapTheme& PageSettings::LoadTheme()
{
    const std::shared_ptr<SettingsStore> store = SettingsStore::Local();
    if (!store->ContainsKey(ThemeIdKey)) return Rendering::MapTheme::Light();
    const std::optional<std::string> id = store->TryGetString(ThemeIdKey);
    return Rendering::MapTheme::GetById(id ? std::optional<std::string_view>(*id) : std::nullopt);
}

bool PageSettings::LoadKeepDisplayOn()
{
    return SettingsStore::Local()->TryGetBoolean(KeepDisplayOnKey).value_or(true);
}

bool PageSettings::LoadDeletePbfAfterImport()
{
    return SettingsStore::Local()->TryGetBoolean(DeletePbfAfterImportKey).value_or(false);
}

void PageSettings::SaveKeepDisplayOn(bool value)
{
    SettingsStore::Local()->SetBoolean(KeepDisplayOnKey, value);
}

void PageSettings::SaveDeletePbfAfterImport(bool value)
{
    SettingsStore::Local()->SetBoolean(DeletePbfAfterImportKey, value);
}

std::optional<std::string> PageSettings::LoadActiveMapId()
{
    return SettingsStore::Local()->TryGetString(ActiveMapIdKey);
}

void PageSettings::SaveActiveMapId(std::string_view mapId)
{
    SettingsStore::Local()->SetString(ActiveMapIdKey, mapId);
}

void PageSettings::RemoveActiveMapId()
{
    SettingsStore::Local()->Remove(ActiveMapIdKey);
}

} // namespace Kelvane
