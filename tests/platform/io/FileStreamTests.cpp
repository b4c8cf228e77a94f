#include "platform/io/FileStream.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <system_error>
#include <vector>

using Kelvane::Platform::FileStream;
using Kelvane::Testing::TempFolder;

namespace {

// In a folder of the test's own: ctest runs the tests of this file side by
// side, and a name made from the time can be another process's too.
std::filesystem::path WriteBytes(const TempFolder& folder, const std::vector<std::uint8_t>& bytes)
{
    auto path = folder / "stream.bin";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

} // namespace

TEST(FileStreamTests, ReadsAcrossBufferRefillsAndSeeksBothWays)
{
    std::vector<std::uint8_t> bytes(10000);
    std::iota(bytes.begin(), bytes.end(), 0);
    const TempFolder folder;
    const auto path = WriteBytes(folder, bytes);
    {
        FileStream stream(path, 16);
        EXPECT_EQ(stream.Length(), 10000);
        for (int i = 0; i < 40; ++i) ASSERT_EQ(stream.ReadByte(), i);
        std::vector<std::uint8_t> large(5000);
        std::size_t got = 0;
        while (got < large.size()) got += stream.Read(std::span(large).subspan(got));
        EXPECT_EQ(large[0], 40);
        EXPECT_EQ(large[4999], static_cast<std::uint8_t>(5039));
        EXPECT_EQ(stream.Position(), 5040);
        stream.Seek(-5040);
        EXPECT_EQ(stream.ReadByte(), 0);
        stream.Seek(9998);
        EXPECT_EQ(stream.ReadByte(), static_cast<std::uint8_t>(9999));
        EXPECT_EQ(stream.ReadByte(), -1);
        stream.Seek(100);
        EXPECT_EQ(stream.Position(), 10100);
        EXPECT_EQ(stream.ReadByte(), -1);
    }
}

TEST(FileStreamTests, MissingFileThrows)
{
    EXPECT_THROW(FileStream("/nonexistent/kelvane/file.pbf"), std::system_error);
}

TEST(FileStreamTests, PositionsPastFourGibibytesReachTheirBytes)
{
    // A sparse file: 32-bit builds without 64-bit file offsets cannot open
    // it, or wrap the position and read the zeros at its start.
    constexpr std::int64_t far = (std::int64_t{1} << 32) + 5;
    const std::vector<std::uint8_t> tail{1, 2, 3, 4, 5, 6, 7};
    const TempFolder folder;
    const std::filesystem::path path = WriteBytes(folder, {});
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(far));
    {
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(far);
        out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
        ASSERT_TRUE(out.good());
    }
    FileStream stream(path, 16);
    EXPECT_EQ(stream.Length(), far + 7);
    stream.Seek(far - 1);
    EXPECT_EQ(stream.Position(), far - 1);
    EXPECT_EQ(stream.ReadByte(), 0);
    std::vector<std::uint8_t> read(7);
    EXPECT_EQ(stream.Read(read), 7u);
    EXPECT_EQ(read, tail);
    EXPECT_EQ(stream.ReadByte(), -1);
}
