#include "platform/io/MemoryStream.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

using Kelvane::Platform::MemoryStream;

TEST(MemoryStreamTests, SliceReadsOnlyItsBytesAndRejectsOutsideSlices)
{
    const std::array<std::uint8_t, 5> bytes{1, 2, 3, 4, 5};
    MemoryStream slice(bytes, 1, 3);
    EXPECT_EQ(slice.Length(), 3);
    EXPECT_EQ(slice.ReadByte(), 2);
    EXPECT_EQ(slice.Position(), 1);
    std::array<std::uint8_t, 8> buffer{};
    EXPECT_EQ(slice.Read(buffer), 2u);
    EXPECT_EQ(buffer[1], 4);
    EXPECT_EQ(slice.ReadByte(), -1);
    EXPECT_EQ(slice.Read(buffer), 0u);

    EXPECT_THROW(MemoryStream(bytes, 3, 3), std::out_of_range);
    EXPECT_THROW(MemoryStream(bytes, -1, 1), std::out_of_range);
    EXPECT_THROW(MemoryStream(bytes, 0, -1), std::out_of_range);
    EXPECT_NO_THROW(MemoryStream(bytes, 5, 0));
}

TEST(MemoryStreamTests, SeekPastTheEndReadsAsTheEndAndSeekBackWorks)
{
    const std::array<std::uint8_t, 3> bytes{7, 8, 9};
    MemoryStream stream(bytes);
    stream.Seek(10);
    EXPECT_EQ(stream.Position(), 10);
    EXPECT_EQ(stream.ReadByte(), -1);
    stream.Seek(-9);
    EXPECT_EQ(stream.ReadByte(), 8);
    EXPECT_THROW(stream.Seek(-5), std::out_of_range);
}
