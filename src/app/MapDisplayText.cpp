#include "app/MapDisplayText.h"

#include "app/NumberText.h"
#include "download/GeofabrikIndex.h"

#include <glib.h>

#include <vector>

namespace Kelvane {

namespace {

std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

} // namespace

std::string MapDisplayText::FormatSize(std::int64_t bytes)
{
    const double value = static_cast<double>(bytes);
    if (bytes >= (std::int64_t{1} << 30)) return NumberText::Fixed(value / (1 << 30), 1) + " GB";
    if (bytes >= (std::int64_t{1} << 20)) return NumberText::Fixed(value / (1 << 20), 1) + " MB";
    if (bytes >= 1024) return NumberText::Fixed(value / 1024, 0) + " KB";
    return std::to_string(bytes) + " B";
}

std::string MapDisplayText::CapitalizeWord(std::string_view word)
{
    if (word.empty()) return {};
    const char* end = nullptr;
    // Ids are ASCII; a first character that is not valid UTF-8 stays as it is.
    if (!g_utf8_validate(word.data(), static_cast<gssize>(word.size()), &end) && end == word.data()) {
        return std::string(word);
    }
    const gunichar first = g_utf8_get_char(word.data());
    const char* rest = g_utf8_next_char(word.data());
    char upper[6];
    const gint length = g_unichar_to_utf8(g_unichar_toupper(first), upper);
    std::string result(upper, static_cast<std::size_t>(length));
    result.append(rest, static_cast<std::size_t>(word.data() + word.size() - rest));
    return result;
}

std::string MapDisplayText::CapitalizeWords(std::string_view mapId)
{
    std::string result;
    bool firstWord = true;
    for (const std::string_view word : Split(mapId, '-')) {
        if (!firstWord) result += ' ';
        firstWord = false;
        result += CapitalizeWord(word);
    }
    return result;
}

std::string MapDisplayText::FormatRegionId(std::string_view regionId)
{
    const std::size_t slash = regionId.rfind('/');
    return CapitalizeWords(slash == std::string_view::npos ? regionId : regionId.substr(slash + 1));
}

std::string MapDisplayText::BuildMapDisplayName(std::string_view mapId, std::string_view regionId,
                                                const Download::GeofabrikIndex* catalog)
{
    const std::size_t slash = regionId.find('/');
    if (catalog != nullptr && slash != std::string_view::npos) {
        std::string countryId(regionId.substr(0, slash));
        countryId += '/';
        countryId += mapId;
        if (const auto country = catalog->GetRegion(countryId)) return country->Name;
        if (const auto region = catalog->GetRegion(regionId); region && region->Parent) {
            const auto parent = catalog->GetRegion(*region->Parent);
            if (!parent || !parent->Parent) return region->Name;
        }
    }
    return CapitalizeWords(mapId);
}

} // namespace Kelvane
