#pragma once

#include "data/GeoPoint.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Kelvane::Data {

// The stored form of a way's points: 16 bytes per point, latitude then
// longitude, little-endian IEEE 754 doubles, no header.
class GeometryBlob {
public:
    static constexpr std::size_t BytesPerPoint = 16;

    // Whole points only; a trailing partial point does not count.
    static constexpr std::size_t PointCount(std::span<const std::uint8_t> blob) noexcept
    {
        return blob.size() / BytesPerPoint;
    }

    // Appends the blob's points to points.
    static void Decode(std::span<const std::uint8_t> blob, std::vector<GeoPoint>& points);

    static std::vector<std::uint8_t> Encode(std::span<const GeoPoint> points);
    // Appends the points' blob to blob.
    static void Append(std::span<const GeoPoint> points, std::vector<std::uint8_t>& blob);
};

} // namespace Kelvane::Data
