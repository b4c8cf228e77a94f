#pragma once

#include <optional>
#include <string_view>

namespace Kelvane::Data {

// How much detail an import keeps, from everything to main roads only.
enum class MapQuality { Original = 0, High = 1, Medium = 2, Low = 3 };

// The lower-case name stored under the metadata key "quality".
std::string_view MapQualityName(MapQuality quality) noexcept;

// Reads a stored name without regard to (ASCII) case; absent for anything else.
std::optional<MapQuality> ParseMapQuality(std::string_view name) noexcept;

} // namespace Kelvane::Data
