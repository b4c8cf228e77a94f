#include "data/MapQuality.h"

#include <array>

namespace Kelvane::Data {

namespace {

constexpr std::array<std::string_view, 4> Names{{"original", "high", "medium", "low"}};

bool EqualsIgnoringCase(std::string_view text, std::string_view lowerCase) noexcept
{
    if (text.size() != lowerCase.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerCase[i]) return false;
    }
    return true;
}

} // namespace

std::string_view MapQualityName(MapQuality quality) noexcept
{
    const auto index = static_cast<std::size_t>(quality);
    return index < Names.size() ? Names[index] : std::string_view();
}

std::optional<MapQuality> ParseMapQuality(std::string_view name) noexcept
{
    for (std::size_t i = 0; i < Names.size(); ++i) {
        if (EqualsIgnoringCase(name, Names[i])) return static_cast<MapQuality>(i);
    }
    return std::nullopt;
}

} // namespace Kelvane::Data
