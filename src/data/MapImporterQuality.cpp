// The quality filter and the geometry simplification of the importer.
#include "data/MapImporter.h"

#include "data/GeometryBlob.h"

namespace Kelvane::Data {

using Pbf::OsmElementType;

double MapImporter::SimplifyTolerance(MapQuality quality) noexcept
{
    switch (quality) {
    case MapQuality::Low:
        return 0.001;
    case MapQuality::Medium:
        return 0.0005;
    default:
        return 0.0003;
    }
}

bool MapImporter::ShouldSkip(OsmElementType type, std::optional<std::string_view> subtype, double minLat,
                             double maxLat, double minLon, double maxLon) const
{
    if (Quality == MapQuality::Original) return false;
    if (type == OsmElementType::Road) {
        switch (Quality) {
        case MapQuality::High:
            return subtype && HighQualityExcludedRoads.Contains(*subtype);
        case MapQuality::Medium:
            return subtype && MediumQualityExcludedRoads.Contains(*subtype);
        default:
            return !(subtype && LowQualityKeptRoads.Contains(*subtype));
        }
    }
    // No height: also when either latitude is not a number.
    if (!(maxLat > minLat)) return type == OsmElementType::Building && Quality == MapQuality::Low;
    const double area = (maxLon - minLon) * (maxLat - minLat);
    if (type == OsmElementType::Building) {
        if (Quality == MapQuality::Low) return true;
        if (Quality == MapQuality::Medium) return area < 0.00001;
        return false;
    }
    if (type == OsmElementType::Water || type == OsmElementType::Park) {
        if (Quality == MapQuality::Low) return area < 0.001;
        if (Quality == MapQuality::Medium) return area < 0.00005;
        return false;
    }
    return false;
}

std::optional<std::vector<std::uint8_t>> MapImporter::SimplifyGeometry(std::span<const GeoPoint> points,
                                                                       double tolerance)
{
    std::vector<GeoPoint> kept;
    std::vector<std::uint8_t> blob;
    if (!SimplifyGeometry(points, tolerance, kept, blob)) return std::nullopt;
    return blob;
}

bool MapImporter::SimplifyGeometry(std::span<const GeoPoint> points, double tolerance, std::vector<GeoPoint>& kept,
                                   std::vector<std::uint8_t>& blob)
{
    const std::size_t n = points.size();
    if (n <= 4) return false;
    const double squaredTolerance = tolerance * tolerance;
    kept.clear();
    kept.push_back(points.front());
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double dLat = points[i].Lat - kept.back().Lat;
        const double dLon = points[i].Lon - kept.back().Lon;
        // A distance that is not a number fails the test and drops the point.
        if (dLat * dLat + dLon * dLon >= squaredTolerance) kept.push_back(points[i]);
    }
    kept.push_back(points.back());
    if (kept.size() >= n - 2) return false;
    blob.clear();
    GeometryBlob::Append(kept, blob);
    return true;
}

std::vector<std::uint8_t> MapImporter::EncodeGeometry(std::span<const GeoPoint> points)
{
    return GeometryBlob::Encode(points);
}

} // namespace Kelvane::Data
