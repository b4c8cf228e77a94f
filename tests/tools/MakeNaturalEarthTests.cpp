#include "basemap/NaturalEarthIndex.h"
#include "basemap/WorldBasemapRenderer.h"
#include "platform/async/RunUntilComplete.h"
#include "support/SharedData.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using Kelvane::Download::NaturalEarthIndex;
using Kelvane::Platform::RunUntilComplete;
using Kelvane::Rendering::WorldBasemapRenderer;
using nlohmann::json;

namespace {

// Runs the tool (no shell) and returns its exit status.
int RunTool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> all{KELVANE_MAKE_NATURALEARTH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

json ReadJson(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return json::parse(file);
}

// The tool's output folder as an assets folder, through $KELVANE_ASSETS.
class MakeNaturalEarthTests : public ::testing::Test {
protected:
    MakeNaturalEarthTests()
    {
        if (const char* value = std::getenv("KELVANE_ASSETS")) _saved = value;
        _assets = std::filesystem::temp_directory_path() /
                  ("kelvane-tools-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(_assets);
        std::filesystem::create_directories(_assets);
        ::setenv("KELVANE_ASSETS", _assets.c_str(), 1);
    }
    ~MakeNaturalEarthTests() override
    {
        if (_saved) {
            ::setenv("KELVANE_ASSETS", _saved->c_str(), 1);
        } else {
            ::unsetenv("KELVANE_ASSETS");
        }
        std::filesystem::remove_all(_assets);
    }

    std::filesystem::path Output(const std::string& name) const { return _assets / "NaturalEarth" / name; }

    std::filesystem::path _assets;
    std::optional<std::string> _saved;
};

} // namespace

TEST_F(MakeNaturalEarthTests, CountriesKeepEveryFeatureWithThreePropertiesAndItsGeometry)
{
    const auto source = Kelvane::Testing::SharedDataFile("naturalearth/ne_110m_admin_0_countries.geojson");
    if (!source) GTEST_SKIP() << "no shared Natural Earth data";
    const auto output = Output("ne_110m_admin_0_countries.geojson");
    ASSERT_EQ(RunTool({"countries", source->string(), output.string()}), 0);

    const json in = ReadJson(*source);
    const json out = ReadJson(output);
    ASSERT_EQ(out["features"].size(), 177u);
    ASSERT_EQ(in["features"].size(), out["features"].size());
    for (std::size_t i = 0; i < in["features"].size(); ++i) {
        const json& before = in["features"][i];
        const json& after = out["features"][i];
        std::set<std::string> keys;
        for (const auto& [key, value] : after["properties"].items()) keys.insert(key);
        EXPECT_EQ(keys, (std::set<std::string>{"CONTINENT", "ISO_A2", "NAME"}));
        for (const char* key : {"NAME", "ISO_A2", "CONTINENT"}) {
            EXPECT_EQ(after["properties"][key], before["properties"][key]);
        }
        EXPECT_EQ(after["geometry"], before["geometry"]) << before["properties"]["NAME"];
    }
    EXPECT_LT(std::filesystem::file_size(output), std::filesystem::file_size(*source) * 6 / 10);
}

TEST_F(MakeNaturalEarthTests, The50mCountriesLoadAsTheIndexExpects)
{
    const auto source = Kelvane::Testing::SharedDataFile("naturalearth/ne_50m_admin_0_countries.geojson");
    if (!source) GTEST_SKIP() << "no shared Natural Earth data";
    ASSERT_EQ(RunTool({"countries", source->string(), Output("ne_50m_admin_0_countries.geojson").string()}), 0);
    NaturalEarthIndex index;
    RunUntilComplete(index.LoadAsync());
    EXPECT_EQ(index.GetAllCountries()->size(), 241u - 9u);
    EXPECT_EQ(index.FindCountryAt(47.14, 9.52)->Name, "Liechtenstein");
    EXPECT_EQ(index.FindCountryAt(48.86, 2.35)->Name, "France");
}

TEST_F(MakeNaturalEarthTests, PlacesFromTheSimpleSetMostProminentLast)
{
    const auto source = Kelvane::Testing::SharedDataFile("naturalearth/ne_10m_populated_places_simple.geojson");
    if (!source) GTEST_SKIP() << "no shared Natural Earth data";
    const auto output = Output("populated-places.json");
    ASSERT_EQ(RunTool({"places", source->string(), output.string()}), 0);

    const json places = ReadJson(output);
    ASSERT_EQ(places.size(), 7343u);
    double previous = 1e9;
    for (const json& place : places) {
        ASSERT_EQ(place.size(), 4u);
        ASSERT_TRUE(place[0].is_string());
        ASSERT_TRUE(place[1].is_number() && place[2].is_number() && place[3].is_number());
        EXPECT_LE(place[3].get<double>(), previous);
        previous = place[3].get<double>();
    }

    WorldBasemapRenderer renderer;
    RunUntilComplete(renderer.EnsureLoadedAsync());
    ASSERT_TRUE(renderer.Places);
    ASSERT_EQ(renderer.Places->size(), 7343u);
    bool foundZurich = false;
    for (const auto& place : *renderer.Places) {
        if (place.Name != "Zürich") continue;
        foundZurich = true;
        EXPECT_NEAR(place.Lat, 47.37, 0.05);
        EXPECT_NEAR(place.Lon, 8.54, 0.05);
    }
    EXPECT_TRUE(foundZurich);
}

TEST_F(MakeNaturalEarthTests, UpperCaseFieldsAndUnusableFeatures)
{
    const auto source = _assets / "places.geojson";
    std::ofstream(source) << R"({"type":"FeatureCollection","features":[
        {"properties":{"NAME":"Upper","SCALERANK":2},"geometry":{"type":"Point","coordinates":[1.5,2.5]}},
        {"properties":{"name":"Lower","scalerank":0},"geometry":{"type":"Point","coordinates":[3,4]}},
        {"properties":{"name":null,"scalerank":1},"geometry":{"type":"Point","coordinates":[3,4]}},
        {"properties":{"name":"No point","scalerank":1},"geometry":null},
        {"properties":{"name":"Half rank","scalerank":1.5},"geometry":{"type":"Point","coordinates":[5,6]}}]})";
    const auto output = Output("populated-places.json");
    ASSERT_EQ(RunTool({"places", source.string(), output.string()}), 0);
    EXPECT_EQ(ReadJson(output), json::parse(R"([["Upper",1.5,2.5,2],["Half rank",5,6,1.5],["Lower",3,4,0]])"));
}

TEST_F(MakeNaturalEarthTests, BadInputFailsAndLeavesNoOutput)
{
    const auto output = Output("ne_110m_admin_0_countries.geojson");
    EXPECT_EQ(RunTool({"countries", (_assets / "missing.geojson").string(), output.string()}), 1);
    const auto broken = _assets / "broken.geojson";
    std::ofstream(broken) << R"({"features":[{"geometry":null}]})";
    EXPECT_EQ(RunTool({"countries", broken.string(), output.string()}), 1);
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_EQ(RunTool({"cities", broken.string(), output.string()}), 2);
}
