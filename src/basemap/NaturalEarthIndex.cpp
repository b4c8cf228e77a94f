/*
 * Turns a GeoJSON countries document into shared, immutable country records and answers lookups
 * from them. A load reads the asset's text, then parses it in one go on the resuming thread,
 * filling the file-order list, the continent map and the code map with pointers to the same
 * records. A malformed member throws out of the parse, while a feature that is merely unusable is
 * skipped. The queries read these collections alone and give empty or null answers before the
 * first parse.
 */
#include "basemap/NaturalEarthIndex.h"

#include "basemap/RegionPicker.h"
#include "platform/storage/AssetFolder.h"

#include <simdjson.h>

#include <algorithm>
#include <cctype>

namespace Kelvane::Basemap {

namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

// A missing member reads as the empty string; a member of another type
// fails the parse.
std::string_view StringOrEmpty(object value, std::string_view name)
{
    // The view returned points into the parser's document, so callers copy it into a string if it
    // must outlive the parser. A JSON null counts as another type and throws.
    element member;
    if (value[name].get(member) == simdjson::NO_SUCH_FIELD) return {};
    return member.get_string();
}

void AddOuterRing(array polygon, std::vector<NaturalEarthCountry::Ring>& rings)
{
    if (polygon.size() == 0) return;
    // Holes (the further linear rings) are never read.
    const array outer = polygon.at(0).get_array();
    NaturalEarthCountry::Ring ring;
    ring.reserve(outer.size());
    for (element position : outer) {
        const array pair = position.get_array();
        // GeoJSON puts longitude first, the ring latitude first: [7.4, 43.7] is stored as {43.7,
        // 7.4}. Further numbers in a position are ignored.
        const double lon = pair.at(0).get_double();
        const double lat = pair.at(1).get_double();
        ring.push_back({lat, lon});
    }
    // Fewer than three points enclose no area, so such a ring is dropped without failing the
    // parse.
    if (ring.size() >= 3) rings.push_back(std::move(ring));
}

// Absent when the feature has no geometry object; possibly empty.
std::optional<std::vector<NaturalEarthCountry::Ring>> ParseGeometry(object feature)
{
    object geometry;
    // A null geometry ends up here as well, since it is not an object.
    if (feature["geometry"].get(geometry)) return std::nullopt;
    const std::string_view type = StringOrEmpty(geometry, "type");
    // Taken before the type is looked at: a geometry without an array of
    // coordinates fails the whole parse.
    const array coordinates = geometry["coordinates"].get_array();
    std::vector<NaturalEarthCountry::Ring> rings;
    if (type == "Polygon") {
        AddOuterRing(coordinates, rings);
    } else if (type == "MultiPolygon") {
        for (element polygon : coordinates) AddOuterRing(polygon.get_array(), rings);
    }
    return rings;
}

// Alphabetical without regard to ASCII letter case, then ordinal.
bool ContinentOrder(const std::string& a, const std::string& b)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // the bytes of UTF-8 names can be as plain char.
    const auto folded = [](unsigned char c) { return std::tolower(c); };
    const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                   [&](unsigned char x, unsigned char y) { return folded(x) < folded(y); });
    if (less) return true;
    const bool greater = std::lexicographical_compare(
        b.begin(), b.end(), a.begin(), a.end(), [&](unsigned char x, unsigned char y) { return folded(x) < folded(y); });
    // Reached when a does not sort first by folded letters. "Asia" and "asia" tie there, so the
    // ordinal comparison puts "Asia" first; without it std::sort would treat the two as equal and
    // leave their order open.
    return !greater && a < b;
}

} // namespace

Platform::Task<void> NaturalEarthIndex::LoadAsync()
{
    return LoadAsync(std::string());
}

Platform::Task<void> NaturalEarthIndex::LoadAsync(std::string resolution)
{
    const std::string name(resolution == "110m" ? Countries110mAsset : Countries50mAsset);
    // A failed read throws here, before the parse replaces anything, so the earlier countries
    // stay.
    const std::string text = co_await Platform::AssetFolder::ReadTextAsync(name);
    ParseCountries(text);
    // Set last, so a first load that fails leaves it false; a later failure does not reset it.
    _isLoaded = true;
}

void NaturalEarthIndex::ParseCountries(const std::string& text)
{
    // Replaced before anything is read: a failing parse leaves the countries
    // read so far behind, and the queries answer from them.
    _countries = std::make_shared<CountryList>();
    _countriesByContinent.emplace();
    _countriesByIso.emplace();

    // The parser owns the document that every element and string view below refers to, so it has
    // to live until the loop ends.
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(text);
    const object root = parser.parse(padded).get_object();
    const array features = root["features"].get_array();
    for (element featureElement : features) {
        const object feature = featureElement.get_object();
        const object properties = feature["properties"].get_object();
        std::string name(StringOrEmpty(properties, "NAME"));
        std::string code(StringOrEmpty(properties, "ISO_A2"));
        std::string continent(StringOrEmpty(properties, "CONTINENT"));
        // Done before the grouping, so this country gets a continent entry of its own whatever its
        // CONTINENT says.
        if (code == "RU") continent = "Russia";
        // Skipped before the geometry is read, so a malformed geometry in such a feature cannot
        // fail the parse.
        if (name.empty() || continent == "Seven seas (open ocean)" || continent == "Antarctica") continue;

        std::optional<std::vector<NaturalEarthCountry::Ring>> rings = ParseGeometry(feature);
        if (!rings || rings->empty()) continue;

        auto country = std::make_shared<NaturalEarthCountry>(
            NaturalEarthCountry{std::move(name), std::move(code), std::move(continent), std::move(*rings)});
        _countries->push_back(country);
        // The lookup inserts a null pointer for a new continent, filled at once. The key comes
        // from the record because the local string has been moved from.
        std::shared_ptr<CountryList>& list = (*_countriesByContinent)[country->Continent];
        if (!list) list = std::make_shared<CountryList>();
        list->push_back(country);
        // Assignment lets a later country with the same code replace the earlier one here, while
        // both stay in the other two collections.
        if (!country->IsoA2.empty() && country->IsoA2 != "-99") (*_countriesByIso)[country->IsoA2] = country;
    }
}

std::shared_ptr<const NaturalEarthIndex::CountryList> NaturalEarthIndex::GetAllCountries() const
{
    if (!_countries) return std::make_shared<CountryList>();
    return _countries;
}

std::shared_ptr<const NaturalEarthIndex::CountryList>
NaturalEarthIndex::GetCountriesByContinent(std::string_view continent) const
{
    if (_countriesByContinent) {
        if (const auto found = _countriesByContinent->find(continent); found != _countriesByContinent->end()) {
            return found->second;
        }
    }
    return std::make_shared<CountryList>();
}

NaturalEarthIndex::CountryPointer NaturalEarthIndex::GetCountryByIso(std::string_view code) const
{
    if (!_countriesByIso) return nullptr;
    const auto found = _countriesByIso->find(code);
    return found != _countriesByIso->end() ? found->second : nullptr;
}

std::vector<std::string> NaturalEarthIndex::GetContinents() const
{
    std::vector<std::string> continents;
    if (!_countriesByContinent) return continents;
    continents.reserve(_countriesByContinent->size());
    for (const auto& entry : *_countriesByContinent) continents.push_back(entry.first);
    // The map already yields its keys in byte order, where every capital precedes the small
    // letters; this sort applies the case-insensitive order instead.
    std::sort(continents.begin(), continents.end(), ContinentOrder);
    return continents;
}

NaturalEarthIndex::CountryPointer NaturalEarthIndex::FindCountryAt(double lat, double lon) const
{
    if (!_countries) return nullptr;
    for (const CountryPointer& country : *_countries) {
        for (const NaturalEarthCountry::Ring& ring : country->Rings) {
            // One ring is enough, so a point on any island of a country finds it.
            if (PointInRing(ring, lat, lon)) return country;
        }
    }
    return nullptr;
}

bool NaturalEarthIndex::PointInRing(std::span<const Data::GeoPoint> ring, double lat, double lon) noexcept
{
    return RegionPicker::IsPointInRing(ring, lat, lon);
}

} // namespace Kelvane::Basemap
