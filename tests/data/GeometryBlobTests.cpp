#include "data/GeometryBlob.h"

#include <gtest/gtest.h>

#include <vector>

using Kelvane::Data::GeometryBlob;
using Kelvane::Data::GeoPoint;

TEST(GeometryBlobTests, EncodesLatitudeThenLongitudeAsLittleEndianDoubles)
{
    const std::vector<GeoPoint> points{{1.0, -2.0}, {48.7758, 9.1829}};
    const std::vector<std::uint8_t> blob = GeometryBlob::Encode(points);
    ASSERT_EQ(blob.size(), 32u);
    const std::vector<std::uint8_t> first(blob.begin(), blob.begin() + 16);
    EXPECT_EQ(first, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0x00, 0xC0}));

    std::vector<GeoPoint> decoded;
    GeometryBlob::Decode(blob, decoded);
    EXPECT_EQ(decoded, points);
}

TEST(GeometryBlobTests, DecodeAppendsWholePointsAndIgnoresATrailingPartialPoint)
{
    // Coordinates are stored as 32-bit floats widened to doubles; they must come back bit for bit.
    const std::vector<GeoPoint> points{{static_cast<float>(51.5072), static_cast<float>(-0.1276)},
                                       {static_cast<float>(-33.8688), static_cast<float>(151.2093)}};
    std::vector<std::uint8_t> blob = GeometryBlob::Encode(points);
    blob.insert(blob.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    EXPECT_EQ(GeometryBlob::PointCount(blob), 2u);

    std::vector<GeoPoint> decoded{{7, 7}};
    GeometryBlob::Decode(blob, decoded);
    ASSERT_EQ(decoded.size(), 3u);
    EXPECT_EQ(decoded[0], (GeoPoint{7, 7}));
    EXPECT_EQ(decoded[1], points[0]);
    EXPECT_EQ(decoded[2], points[1]);

    // Unaligned storage, as SQLite may hand out.
    std::vector<std::uint8_t> shifted(1);
    shifted.insert(shifted.end(), blob.begin(), blob.begin() + 32);
    std::vector<GeoPoint> fromShifted;
    GeometryBlob::Decode(std::span(shifted).subspan(1), fromShifted);
    EXPECT_EQ(fromShifted, points);
}
