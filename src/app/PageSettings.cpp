#include "app/PageSettings.h"

#include "platform/storage/SettingsStore.h"
#include "rendering/MapTheme.h"
#include "rendering/MapViewport.h"

#include <cmath>
#include <initializer_list>

namespace Kelvane {

using Platform::SettingsStore;

void PageSettings::SaveViewport(const Rendering::MapViewport& viewport)
{
    const std::shared_ptr<SettingsStore> store = SettingsStore::Local();
    store->SetDouble(ViewportLatKey, viewport.CenterLat);
    store->SetDouble(ViewportLonKey, viewport.CenterLon);
    store->SetDouble(ViewportZoomKey, viewport.Zoom);
}

namespace {

struct SavedRange {
    std::string_view Key;
    double Min;
    double Max;
};

constexpr SavedRange SavedLat{PageSettings::ViewportLatKey, -90, 90};
constexpr SavedRange SavedLon{PageSettings::ViewportLonKey, -180, 180};
constexpr SavedRange SavedZoom{PageSettings::ViewportZoomKey, Rendering::MapViewport::MinZoom,
                               Rendering::MapViewport::MaxZoom};

// A saved value the view can take: a finite double within its range.
std::optional<double> ReadSaved(SettingsStore& store, const SavedRange& range)
{
    const std::optional<double> value = store.TryGetDouble(range.Key);
    if (!value || !std::isfinite(*value) || *value < range.Min || *value > range.Max) return std::nullopt;
    return value;
}

} // namespace

bool PageSettings::HasSavedViewport()
{
    const std::shared_ptr<SettingsStore> store = SettingsStore::Local();
    if (!ReadSaved(*store, SavedLat)) return false;
    // A longitude or zoom that is stored but unusable spoils the view as well.
    for (const SavedRange* range : {&SavedLon, &SavedZoom}) {
        if (store->ContainsKey(range->Key) && !ReadSaved(*store, *range)) return false;
    }
    return true;
}

void PageSettings::LoadViewport(Rendering::MapViewport& viewport)
{
    const std::shared_ptr<SettingsStore> store = SettingsStore::Local();
    const std::optional<double> lat = ReadSaved(*store, SavedLat);
    if (!lat) return;
    const std::optional<double> lon = ReadSaved(*store, SavedLon);
    if (!lon) return;
    if (!ReadSaved(*store, SavedZoom)) return;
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

void PageSettings::SaveThemeId(std::string_view id)
{
    SettingsStore::Local()->SetString(ThemeIdKey, id);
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
