#pragma once

#include "basemap/NaturalEarthCountry.h"
#include "data/GeoPoint.h"
#include "platform/async/Task.h"

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvane::Basemap {

// The Natural Earth countries of one packaged asset, in file order, with
// lookups by continent, by ISO code and by point. Empty until the first
// load; every load parses anew and replaces the collections. UI thread only.
//
// Countries and lists are handed out as shared pointers: what a caller holds
// stays valid when a later load replaces the collections.
class NaturalEarthIndex {
public:
    using CountryPointer = std::shared_ptr<const NaturalEarthCountry>;
    using CountryList = std::vector<CountryPointer>;

    static constexpr std::string_view Countries50mAsset = "NaturalEarth/ne_50m_admin_0_countries.geojson";
    static constexpr std::string_view Countries110mAsset = "NaturalEarth/ne_110m_admin_0_countries.geojson";

    NaturalEarthIndex() = default;
    NaturalEarthIndex(const NaturalEarthIndex&) = delete;
    NaturalEarthIndex& operator=(const NaturalEarthIndex&) = delete;

    // Reads the 1:50m asset and parses it, then IsLoaded turns true. Fails
    // with the error that stopped it (a missing asset, text that is not a
    // countries document); after a failed parse the collections hold the
    // countries read before the failure. The index must outlive the task.
    Platform::Task<void> LoadAsync();
    // The same with the 1:110m asset for "110m", the 1:50m asset otherwise.
    Platform::Task<void> LoadAsync(std::string resolution);

    // True once a load has parsed its asset completely; never false again.
    bool IsLoaded() const noexcept { return _isLoaded; }

    // Every kept country in file order; an empty list before the first parse.
    std::shared_ptr<const CountryList> GetAllCountries() const;
    // The index's own list of that continent (ordinal key); a new empty list
    // when there is none.
    std::shared_ptr<const CountryList> GetCountriesByContinent(std::string_view continent) const;
    // The last kept country with that code; null when none (empty codes and
    // "-99" are never entered).
    CountryPointer GetCountryByIso(std::string_view code) const;
    // The continent names, alphabetically (letter case is compared last).
    std::vector<std::string> GetContinents() const;
    // The first country in file order with a ring that holds the point by
    // PointInRing; null when none does. A linear scan of every ring.
    CountryPointer FindCountryAt(double lat, double lon) const;

    // Even-odd crossing test with latitude and longitude as plane
    // coordinates (nothing special at the antimeridian); the edge from the
    // last point back to the first is tested first. False for an empty ring.
    static bool PointInRing(std::span<const Data::GeoPoint> ring, double lat, double lon) noexcept;

private:
    using ContinentMap = std::map<std::string, std::shared_ptr<CountryList>, std::less<>>;
    using IsoMap = std::map<std::string, CountryPointer, std::less<>>;

    void ParseCountries(const std::string& text);

    // Absent (null) until the first parse.
    std::shared_ptr<CountryList> _countries;
    std::optional<ContinentMap> _countriesByContinent;
    std::optional<IsoMap> _countriesByIso;
    bool _isLoaded = false;
};

} // namespace Kelvane::Basemap
