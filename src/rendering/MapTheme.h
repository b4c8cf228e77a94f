#pragma once

#include "platform/canvas/Color.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Kelvane::Rendering {

// One colour scheme of the map. The five built-in themes are the only ones:
// built on first use, never changed, and shared by reference (a theme is
// known by its address or its Id).
struct MapTheme {
    // Lookups by string_view, without building a string per way and frame.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    // Keys are compared ordinally and case-sensitively.
    using ColorMap = std::unordered_map<std::string, Platform::Color, KeyHash, std::equal_to<>>;

    std::string Id;
    std::string Name;
    Platform::Color BackgroundColor;
    Platform::Color GpsAccuracyFill;
    Platform::Color GpsAccuracyStroke;
    Platform::Color GpsDotColor;
    Platform::Color GpsDotBorder;
    ColorMap RoadColors;
    ColorMap CasingColors;
    ColorMap AreaColors;
    Platform::Color WaterColor;
    Platform::Color RoadColor;
    Platform::Color CasingColor;
    Platform::Color AreaColor;
    Platform::Color PoiColor;
    Platform::Color PoiOutline;
    Platform::Color PoiTextColor;
    ColorMap PoiColors;
    Platform::Color BuildingFill;
    Platform::Color BuildingOutline;
    Platform::Color BuildingTextColor;
    Platform::Color TextColor;
    Platform::Color SecondaryTextColor;
    Platform::Color HaloColor;

    // The map's colour for the key, else the map's default colour; an empty
    // key (no subtype) gives the default too.
    Platform::Color GetRoadColor(std::string_view highway) const;
    Platform::Color GetCasingColor(std::string_view highway) const;
    Platform::Color GetAreaColor(std::string_view landUse) const;
    Platform::Color GetPoiColor(std::string_view category) const;

    // The theme used wherever none is chosen.
    static const MapTheme& Light();
    // light, dark, gmaps, neon, osm: the order of the theme list.
    static const std::array<const MapTheme*, 5>& All();
    // The theme with that id (ordinal, case-sensitive); the light theme for
    // no id or an unknown one.
    static const MapTheme& GetById(std::optional<std::string_view> id);
};

} // namespace Kelvane::Rendering
