#include "data/GeometryBlob.h"

#include <bit>
#include <cstring>

namespace Kelvane::Data {

namespace {

double ReadDouble(const std::uint8_t* bytes) noexcept
{
    std::uint64_t bits;
    std::memcpy(&bits, bytes, sizeof bits);
    if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap64(bits);
    return std::bit_cast<double>(bits);
}

void WriteDouble(std::uint8_t* bytes, double value) noexcept
{
    auto bits = std::bit_cast<std::uint64_t>(value);
    if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap64(bits);
    std::memcpy(bytes, &bits, sizeof bits);
}

} // namespace

void GeometryBlob::Decode(std::span<const std::uint8_t> blob, std::vector<GeoPoint>& points)
{
    const std::size_t count = PointCount(blob);
    points.reserve(points.size() + count);
    const std::uint8_t* p = blob.data();
    for (std::size_t i = 0; i < count; ++i, p += BytesPerPoint) {
        points.push_back({ReadDouble(p), ReadDouble(p + 8)});
    }
}

std::vector<std::uint8_t> GeometryBlob::Encode(std::span<const GeoPoint> points)
{
    std::vector<std::uint8_t> blob;
    Append(points, blob);
    return blob;
}

void GeometryBlob::Append(std::span<const GeoPoint> points, std::vector<std::uint8_t>& blob)
{
    const std::size_t start = blob.size();
    blob.resize(start + points.size() * BytesPerPoint);
    std::uint8_t* p = blob.data() + start;
    for (const GeoPoint& point : points) {
        WriteDouble(p, point.Lat);
        WriteDouble(p + 8, point.Lon);
        p += BytesPerPoint;
    }
}

} // namespace Kelvane::Data
