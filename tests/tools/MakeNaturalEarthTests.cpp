#include "basemap/NaturalEarthIndex.h"
#include "basemap/WorldBasemapRenderer.h"
#include "platform/async/RunUntilComplete.h"
#include "support/SharedData.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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
    const auto catalogue = Kelvane::Testing::SharedDataFile("geofabrik/index-v1-nogeom.json");
    if (!source || !catalogue) GTEST_SKIP() << "no shared Natural Earth data or catalogue";
    const auto output = Output("ne_110m_admin_0_countries.geojson");
    ASSERT_EQ(RunTool({"countries", source->string(), output.string(), catalogue->string()}), 0);
    // The two countries whose code is "-99" here although they have one.
    const std::map<std::string, std::string> filledIn{{"France", "FR"}, {"Norway", "NO"}};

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
        for (const char* key : {"NAME", "CONTINENT"}) EXPECT_EQ(after["properties"][key], before["properties"][key]);
        const auto name = before["properties"]["NAME"].get<std::string>();
        const auto filled = filledIn.find(name);
        EXPECT_EQ(after["properties"]["ISO_A2"], filled != filledIn.end() ? json(filled->second)
                                                                          : before["properties"]["ISO_A2"])
            << name;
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
    // The 1:50m file gives France and Norway no code; the build's catalogue has theirs.
    const auto catalogue = Kelvane::Testing::SharedDataFile("geofabrik/index-v1.json");
    if (!catalogue) return;
    ASSERT_EQ(RunTool({"countries", source->string(), Output("ne_50m_admin_0_countries.geojson").string(),
                       catalogue->string()}),
              0);
    RunUntilComplete(index.LoadAsync());
    EXPECT_EQ(index.FindCountryAt(48.86, 2.35)->IsoA2, "FR");
    EXPECT_EQ(index.FindCountryAt(59.91, 10.75)->IsoA2, "NO") << "Oslo";
    EXPECT_EQ(index.GetCountryByIso("FR")->Name, "France");
    EXPECT_EQ(index.GetCountryByIso("NO")->Name, "Norway");
}

TEST_F(MakeNaturalEarthTests, ACountryWithoutACodeTakesTheFirstCodeOfEhWbAndTheCatalogue)
{
    const auto catalogue = _assets / "index.json";
    std::ofstream(catalogue) << R"({"type":"FeatureCollection","features":[
        {"properties":{"id":"norway","name":"Norway","iso3166-1:alpha2":["NO"]}},
        {"properties":{"id":"norway-again","name":"Norway","iso3166-1:alpha2":["XN"]}},
        {"properties":{"id":"senegal-and-gambia","name":"Senegal and Gambia","iso3166-1:alpha2":["SN","GM"]}},
        {"properties":{"id":"lowercase","name":"Lowercase","iso3166-1:alpha2":["lc"]}},
        {"properties":{"id":"georgia-us","name":"Georgia","iso3166-2":["US-GA"]}},
        {"properties":{"id":"spain","name":"Spain","iso3166-1:alpha2":["ES"]}}]})";
    struct Case {
        const char* Properties;
        std::optional<std::string> Expected;
    } cases[] = {
        {R"("NAME":"Serbia","ISO_A2":"RS","WB_A2":"YF")", "RS"}, // a code of its own stays
        {R"("NAME":"Spain","ISO_A2":"ES")", "ES"},
        {R"("NAME":"Norway","ISO_A2":"-99","ISO_A2_EH":"NO","WB_A2":"XX")", "NO"},
        {R"("NAME":"Kosovo","ISO_A2":"XK","ISO_A2_EH":"XK","WB_A2":"KV")", "XK"},
        {R"("NAME":"France","ISO_A2":"-99","WB_A2":"FR")", "FR"},
        {R"("NAME":"France","WB_A2":"FR")", "FR"},
        {R"("NAME":"Norway","ISO_A2":"-99","WB_A2":"-99")", "NO"}, // the first region of the name
        {R"("NAME":"Norway","ISO_A2":"-99","WB_A2":"NOR")", "NO"},
        {R"("NAME":"Spain","ISO_A2":"-99","WB_A2":"es")", "ES"},
        {R"("NAME":"Senegal and Gambia","ISO_A2":"-99")", "-99"}, // a region of two countries is neither
        {R"("NAME":"Lowercase","ISO_A2":"-99")", "-99"},
        {R"("NAME":"Georgia","ISO_A2":"-99")", "-99"},
        {R"("NAME":"Somaliland","ISO_A2":"-99","WB_A2":"-99")", "-99"},
        {R"("NAME":"Nowhere","ISO_A2":"")", ""},
        {R"("NAME":"Nowhere")", std::nullopt},
    };
    std::string features;
    for (const Case& c : cases) {
        if (!features.empty()) features += ",";
        features += std::string(R"({"type":"Feature","properties":{)") + c.Properties +
                    R"(,"CONTINENT":"Europe"},"geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1]]]}})";
    }
    const auto source = _assets / "countries.geojson";
    std::ofstream(source) << R"({"type":"FeatureCollection","features":[)" << features << "]}";
    const auto output = Output("ne_50m_admin_0_countries.geojson");

    ASSERT_EQ(RunTool({"countries", source.string(), output.string(), catalogue.string()}), 0);
    const json out = ReadJson(output);
    ASSERT_EQ(out["features"].size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const json& properties = out["features"][i]["properties"];
        if (cases[i].Expected) {
            EXPECT_EQ(properties.value("ISO_A2", "(none)"), *cases[i].Expected) << cases[i].Properties;
        } else {
            EXPECT_FALSE(properties.contains("ISO_A2")) << cases[i].Properties;
        }
    }

    // Without a catalogue only the countries file's own fields count.
    ASSERT_EQ(RunTool({"countries", source.string(), output.string()}), 0);
    EXPECT_EQ(ReadJson(output)["features"][6]["properties"]["ISO_A2"], "-99");
    EXPECT_EQ(ReadJson(output)["features"][4]["properties"]["ISO_A2"], "FR");
    // A catalogue that cannot be read fails the run.
    EXPECT_EQ(RunTool({"countries", source.string(), output.string(), (_assets / "missing.json").string()}), 1);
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
