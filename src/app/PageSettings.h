#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Kelvane::Rendering {
class MapTheme;
class MapViewport;
} // namespace Kelvane::Rendering

namespace Kelvane {

// The page's values in the settings store: the saved view, the theme id, the
// two preferences and the active map id. Each call reads or writes the store
// anew; store failures are thrown. UI thread.
class PageSettings {
public:
    PageSettings() = delete;

    static constexpr std::string_view ViewportLatKey = "viewport_lat";
    static constexpr std::string_view ViewportLonKey = "viewport_lon";
    static constexpr std::string_view ViewportZoomKey = "viewport_zoom";
    static constexpr std::string_view ThemeIdKey = "theme_id";
    static constexpr std::string_view KeepDisplayOnKey = "keep_display_on";
    static constexpr std::string_view DeletePbfAfterImportKey = "delete_pbf_after_import";
    static constexpr std::string_view ActiveMapIdKey = "active_map_id";

    // The three doubles of the view, in the order latitude, longitude, zoom.
    static void SaveViewport(const Rendering::MapViewport& viewport);
    // Whether a usable latitude was saved and neither of the other two keys
    // holds an unusable value (a missing zoom does not count against it).
    // Usable: a finite double within the view's range.
    static bool HasSavedViewport();
    // With all three keys saved and usable: the saved centre, at zoom 16
    // whatever zoom was saved. Otherwise the viewport is left alone.
    static void LoadViewport(Rendering::MapViewport& viewport);

    // The theme of the stored id; the light theme when none or unknown.
    static const Rendering::MapTheme& LoadTheme();
    static void SaveThemeId(std::string_view id);
    // Stored preferences, or true and false when not stored (or not booleans).
    static bool LoadKeepDisplayOn();
    static bool LoadDeletePbfAfterImport();
    static void SaveKeepDisplayOn(bool value);
    static void SaveDeletePbfAfterImport(bool value);

    // The stored active map id; none when absent or not a string.
    static std::optional<std::string> LoadActiveMapId();
    static void SaveActiveMapId(std::string_view mapId);
    static void RemoveActiveMapId();
};

} // namespace Kelvane
