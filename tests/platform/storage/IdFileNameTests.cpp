#include "platform/storage/IdFileName.h"

#include <gtest/gtest.h>

#include <stdexcept>

using Kelvane::Platform::IdFileName;

TEST(IdFileNameTests, EncodesAndDecodesBothWays)
{
    const struct {
        std::string Id;
        std::string Name;
    } cases[] = {
        {"germany", "germany"},
        {"baden-wuerttemberg", "baden-wuerttemberg"},
        {"us/alaska", "us%2Falaska"},
        {"europe/germany/berlin", "europe%2Fgermany%2Fberlin"},
        {"Z\xC3\xBCrich", "Z%C3%BCrich"},
        {"%", "%25"},
        {"100%2F", "100%252F"},
        {"a b\\c:d", "a%20b%5Cc%3Ad"},
        {"version_1.2", "version_1.2"},
        // A leading dot is encoded, so no id names the folder itself, its parent or a hidden file.
        {".", "%2E"},
        {"..", "%2E."},
        {"...", "%2E.."},
        {".hidden", "%2Ehidden"},
        {"../../etc/passwd", "%2E.%2F..%2Fetc%2Fpasswd"},
        {std::string("nul\0byte", 8), "nul%00byte"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IdFileName::Encode(c.Id), c.Name);
        EXPECT_EQ(IdFileName::Decode(c.Name), c.Id) << c.Name;
        EXPECT_EQ(IdFileName::Decode(c.Name + ".osm.db", ".osm.db"), c.Id) << c.Name;
    }
}

TEST(IdFileNameTests, DecodesOnlyNamesThatEncodeWouldWrite)
{
    // Anything else would let two file names stand for one id, or a found file for an id that names another.
    for (const char* name : {"", "us/alaska", ".", "..", ".hidden", "a b", "%", "%2", "a%2", "%G0", "%2f",
                             "%41", "a%2Eb", "100%", "Z\xC3\xBCrich"}) {
        EXPECT_EQ(IdFileName::Decode(name), std::nullopt) << '"' << name << '"';
    }
    EXPECT_EQ(IdFileName::Decode("germany.osm.db-wal", ".osm.db"), std::nullopt);
    EXPECT_EQ(IdFileName::Decode(".osm.db", ".osm.db"), std::nullopt);
    EXPECT_EQ(IdFileName::Decode("osm.db", ".osm.db"), std::nullopt);
    EXPECT_EQ(IdFileName::Decode("germany.osm.pbf", ".osm.db"), std::nullopt);
}

TEST(IdFileNameTests, AnEmptyIdHasNoFileName)
{
    EXPECT_THROW(IdFileName::Encode(""), std::invalid_argument);
}
