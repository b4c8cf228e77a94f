#include "platform/io/FileStream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <system_error>
#include <vector>

using Kelvane::Platform::FileStream;

namespace {

std::filesystem::path WriteBytes(const std::vector<std::uint8_t>& bytes)
{
    auto path = std::filesystem::temp_directory_path() /
                ("kelvane-filestream-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".bin");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

} // namespace

TEST(FileStreamTests, ReadsAcrossBufferRefillsAndSeeksBothWays)
{
    std::vector<std::uint8_t> bytes(10000);
    std::iota(bytes.begin(), bytes.end(), 0);
    const auto path = WriteBytes(bytes);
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
    std::filesystem::remove(path);
}

TEST(FileStreamTests, MissingFileThrows)
{
    EXPECT_THROW(FileStream("/nonexistent/kelvane/file.pbf"), std::system_error);
}
