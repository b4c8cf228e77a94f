/*
 * Selects the rings of a country that the picker shows, closes the box around collected points and
 * turns install counts into a colour. GetDisplayRings drops the outlying rings first, and for
 * Oceania then filters what is left by mean longitude. Nothing is kept between calls except the
 * extremes a BoxBuilder gathers before Result reads them.
 */
#include "basemap/RegionPicker.h"

#include <cmath>

namespace Kelvane::Basemap {

namespace {

struct MeanPoint {
    double Lat = 0;
    double Lon = 0;
};

MeanPoint MeanOf(const RegionPicker::Ring& ring) noexcept
{
    MeanPoint mean;
    if (ring.empty()) return mean;
    for (const Data::GeoPoint& point : ring) {
        mean.Lat += point.Lat;
        mean.Lon += point.Lon;
    }
    const auto count = static_cast<double>(ring.size());
    mean.Lat /= count;
    mean.Lon /= count;
    return mean;
}

} // namespace

Data::MapBounds RegionPicker::BoxBuilder::Result(double margin) const noexcept
{
    // Without points the extremes are still inverted (90 and -90) and the test fails, as it does
    // for a single point, whose span is zero.
    if (!(_maxLat > _minLat && _maxLon > _minLon)) return WholeWorld;
    return Data::MapBounds{_minLat - margin, _maxLat + margin, _minLon - margin, _maxLon + margin};
}

std::optional<RegionPicker::RingList> RegionPicker::GetDisplayRings(const NaturalEarthCountry& country)
{
    RingList rings = DropOutlyingRings(country.Rings);
    if (country.Continent != "Oceania") return rings;
    RingList east;
    for (Ring& ring : rings) {
        // The Pacific islands beyond the antimeridian would stretch the continent's view over the globe.
        double sum = 0;
        for (const Data::GeoPoint& point : ring) sum += point.Lon;
        // An empty ring gives 0/0, a NaN, which the negated test keeps.
        if (!(sum / static_cast<double>(ring.size()) < 0)) east.push_back(std::move(ring));
    }
    if (east.empty()) return std::nullopt;
    return east;
}

RegionPicker::RingList RegionPicker::DropOutlyingRings(const RingList& rings)
{
    if (rings.size() < 2) return rings;
    std::size_t main = 0;
    for (std::size_t i = 1; i < rings.size(); ++i) {
        if (rings[i].size() > rings[main].size()) main = i;
    }
    const MeanPoint centre = MeanOf(rings[main]);
    RingList kept;
    for (const Ring& ring : rings) {
        const MeanPoint mean = MeanOf(ring);
        // Plain differences without wrapping: with the centre at longitude 175, a ring at -175
        // counts as 350 away and is dropped.
        if (std::abs(mean.Lat - centre.Lat) < 30 && std::abs(mean.Lon - centre.Lon) < 30) kept.push_back(ring);
    }
    // Happens when the main ring's mean is NaN, which no ring is near; otherwise the main ring
    // keeps itself.
    if (kept.empty()) return rings;
    return kept;
}

Platform::Color RegionPicker::GetDownloadStatusColor(std::int32_t total, std::int32_t installed) noexcept
{
    // Tested first, since 0 of 0 would otherwise pass for fully installed.
    if (total == 0 || installed == 0) return NotInstalledColor;
    if (installed < total) return PartlyInstalledColor;
    return InstalledColor;
}

} // namespace Kelvane::Basemap
