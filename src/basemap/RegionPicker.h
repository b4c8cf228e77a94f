#pragma once

#include "basemap/NaturalEarthCountry.h"
#include "basemap/NaturalEarthIndex.h"
#include "data/MapBounds.h"
#include "platform/canvas/Color.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvane::Basemap {

// The geometry and colour rules of the region picker, apart from any page or
// canvas: which rings of a country are shown, the tap test, the box a level
// shows, the unwrapping of rings across the antimeridian and the colour of a
// download state. Rings are lists of points with Lat and Lon members.
class RegionPicker {
public:
    using Ring = NaturalEarthCountry::Ring;
    using RingList = std::vector<Ring>;

    static constexpr Platform::Color BackgroundColor = Platform::Color::FromArgb(0xFF1E283Au);
    static constexpr Platform::Color NotInstalledColor = Platform::Color::FromArgb(0xFF3A4C64u);
    static constexpr Platform::Color PartlyInstalledColor = Platform::Color::FromArgb(0xFFBE7D23u);
    static constexpr Platform::Color InstalledColor = Platform::Color::FromArgb(0xFF328C46u);
    static constexpr Platform::Color OutlineColor = Platform::Color::FromArgb(0xFF64788Cu);
    static constexpr float OutlineWidth = 0.5f;
    // What a level shows when its shapes span no area.
    static constexpr Data::MapBounds WholeWorld{-85, 85, -180, 180};
    // The box of the world level, whatever the data.
    static constexpr Data::MapBounds WorldLevel{-60, 85, -180, 180};

    // The widest box of the points added, with a margin; WholeWorld when
    // they do not span an area (none, or all on one line).
    class BoxBuilder {
    public:
        void Add(double lat, double lon) noexcept
        {
            if (lat < _minLat) _minLat = lat;
            if (lat > _maxLat) _maxLat = lat;
            if (lon < _minLon) _minLon = lon;
            if (lon > _maxLon) _maxLon = lon;
        }
        template <class Rings>
        void AddRings(const Rings& rings) noexcept
        {
            for (const auto& ring : rings) {
                for (const auto& point : ring) Add(point.Lat, point.Lon);
            }
        }
        Data::MapBounds Result(double margin) const noexcept;

    private:
        double _minLat = 90;
        double _maxLat = -90;
        double _minLon = 180;
        double _maxLon = -180;
    };

    // A country's rings without outlying islands; for Oceania only the rings
    // of non-negative mean longitude. None when nothing is left to show.
    static std::optional<RingList> GetDisplayRings(const NaturalEarthCountry& country);
    // The rings whose mean position lies within 30 degrees (latitude and
    // longitude apart) of the mean of the ring with the most points.
    static RingList DropOutlyingRings(const RingList& rings);

    // The box of a list of countries by their display rings (margin 2).
    template <class Countries>
    static Data::MapBounds BoundsFromCountries(const Countries& countries)
    {
        BoxBuilder box;
        for (const auto& country : countries) {
            if (const std::optional<RingList> rings = GetDisplayRings(*country)) box.AddRings(*rings);
        }
        return box.Result(2);
    }
    // The box of catalogue regions (margin 1): a region's own box when it has
    // one, else the points of its outline.
    template <class Regions>
    static Data::MapBounds BoundsFromRegions(const Regions& regions)
    {
        BoxBuilder box;
        for (const auto& region : regions) {
            if (region->HasBbox) {
                box.Add(region->MinLat, region->MinLon);
                box.Add(region->MaxLat, region->MaxLon);
            } else if (region->Geometry) {
                box.AddRings(*region->Geometry);
            }
        }
        return box.Result(1);
    }

    template <class Rings>
    static bool IsPointInRings(const Rings& rings, double lat, double lon) noexcept
    {
        for (const auto& ring : rings) {
            if (IsPointInRing(ring, lat, lon)) return true;
        }
        return false;
    }
    // The even-odd crossing test on the plain degrees (nothing special at the
    // antimeridian); the edge from the last point to the first comes first.
    template <class Points>
    static bool IsPointInRing(const Points& ring, double lat, double lon) noexcept
    {
        bool inside = false;
        const std::size_t n = ring.size();
        if (n == 0) return false;
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const auto& a = ring[i];
            const auto& b = ring[j];
            if ((a.Lat > lat) != (b.Lat > lat)) {
                // Multiply, then divide, then add: the order the results depend on.
                const double x = (b.Lon - a.Lon) * (lat - a.Lat) / (b.Lat - a.Lat) + a.Lon;
                if (lon < x) inside = !inside;
            }
        }
        return inside;
    }

    // Calls visit(lat, lon) for each point of the ring, each longitude
    // shifted by 360 where it jumps more than 180 from the previous (shifted)
    // one, so that a ring across the antimeridian stays in one piece.
    template <class Points, class Visit>
    static void ForEachUnwrappedPoint(const Points& ring, Visit&& visit)
    {
        bool first = true;
        double prev = 0;
        for (const auto& point : ring) {
            double lon = point.Lon;
            if (!first) {
                const double d = lon - prev;
                if (d > 180) {
                    lon -= 360;
                } else if (d < -180) {
                    lon += 360;
                }
            }
            first = false;
            visit(point.Lat, lon);
            prev = lon;
        }
    }
    template <class Points>
    static Points UnwrapRingLongitudes(const Points& ring)
    {
        if (ring.size() < 2) return ring;
        Points unwrapped;
        unwrapped.reserve(ring.size());
        ForEachUnwrappedPoint(ring, [&](double lat, double lon) {
            auto point = ring.front();
            point.Lat = lat;
            point.Lon = lon;
            unwrapped.push_back(point);
        });
        return unwrapped;
    }

    // How many catalogue leaves lie under a shape, and how many of them are installed.
    struct DownloadState {
        std::int32_t Total = 0;
        std::int32_t Installed = 0;
    };

    static Platform::Color GetDownloadStatusColor(std::int32_t total, std::int32_t installed) noexcept;
    static Platform::Color GetDownloadStatusColor(DownloadState state) noexcept
    {
        return GetDownloadStatusColor(state.Total, state.Installed);
    }

    // The leaves of the catalogue region (itself when it has none) against
    // isInstalled(id).
    template <class Catalog, class IsInstalled>
    static DownloadState CountLeaves(const Catalog& catalog, std::string_view regionId, const IsInstalled& isInstalled)
    {
        DownloadState state;
        for (const auto& leaf : catalog.GetLeafRegions(regionId)) {
            ++state.Total;
            if (isInstalled(leaf->Id)) ++state.Installed;
        }
        return state;
    }
    // Per continent, the leaves of all its countries that the catalogue knows by their code.
    using ContinentStates = std::map<std::string, DownloadState, std::less<>>;
    template <class Catalog, class IsInstalled>
    static ContinentStates CountContinents(const NaturalEarthIndex& countries, const Catalog& catalog,
                                           const IsInstalled& isInstalled)
    {
        ContinentStates states;
        for (std::string& continent : countries.GetContinents()) {
            DownloadState sum;
            for (const auto& country : *countries.GetCountriesByContinent(continent)) {
                const auto region = catalog.FindRegionByIso(country->IsoA2);
                if (!region) continue;
                const DownloadState state = CountLeaves(catalog, region->Id, isInstalled);
                sum.Total += state.Total;
                sum.Installed += state.Installed;
            }
            states[std::move(continent)] = sum;
        }
        return states;
    }
    // A country's own colour: that of the leaves of its catalogue region.
    template <class Catalog, class IsInstalled>
    static Platform::Color GetCountryColor(const NaturalEarthCountry& country, const Catalog& catalog,
                                           const IsInstalled& isInstalled)
    {
        const auto region = catalog.FindRegionByIso(country.IsoA2);
        if (!region) return NotInstalledColor;
        return GetDownloadStatusColor(CountLeaves(catalog, region->Id, isInstalled));
    }

    // The sum of the rings' boxes (rings of 3 points or more) in square degrees.
    template <class Rings>
    static double GetApproxArea(const std::optional<Rings>& rings) noexcept
    {
        if (!rings) return 0;
        double area = 0;
        for (const auto& ring : *rings) {
            if (ring.size() < 3) continue;
            double minLat = 90, maxLat = -90, minLon = 180, maxLon = -180;
            for (const auto& point : ring) {
                if (point.Lat < minLat) minLat = point.Lat;
                if (point.Lat > maxLat) maxLat = point.Lat;
                if (point.Lon < minLon) minLon = point.Lon;
                if (point.Lon > maxLon) maxLon = point.Lon;
            }
            area += (maxLon - minLon) * (maxLat - minLat);
        }
        return area;
    }
    // Larger areas of the regions' outlines first.
    template <class RegionPtr>
    static bool CompareByAreaDescending(const RegionPtr& a, const RegionPtr& b) noexcept
    {
        return GetApproxArea(b->Geometry) < GetApproxArea(a->Geometry);
    }
};

} // namespace Kelvane::Basemap
