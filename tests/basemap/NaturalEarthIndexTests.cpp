/*
 * Exercises NaturalEarthIndex against small GeoJSON documents assembled as text, then against the
 * real Natural Earth files where those are available. The string helpers nest: Square makes a
 * ring, Polygon wraps rings, Country and Feature add properties, and Collection joins features
 * into a document. A test writes that document under an asset name through TemporaryAssets and
 * then calls Load, so the write has to come before the load that reads it. The queries that follow
 * check which features were kept, how they are grouped and looked up, and what is left after a
 * load that throws.
 */
#include "basemap/NaturalEarthIndex.h"
#include "platform/async/RunUntilComplete.h"
#include "support/SharedData.h"
#include "support/TemporaryAssets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Kelvane::Data::GeoPoint;
using Kelvane::Basemap::NaturalEarthCountry;
using Kelvane::Basemap::NaturalEarthIndex;
using Kelvane::Platform::RunUntilComplete;
using Kelvane::Testing::TemporaryAssets;

namespace {

// The resolution passed to LoadAsync picks between these two names, so a test document has to be
// written under the one its load will ask for.
constexpr const char* Asset50m = "ne_50m_admin_0_countries.geojson";
constexpr const char* Asset110m = "ne_110m_admin_0_countries.geojson";

// A square outer ring [lon, lat] from (lon0, lat0) with the given side.
std::string Square(double lon0, double lat0, double side)
{
    // Positions are longitude first, as GeoJSON has them, while the index hands out latitude
    // first. std::to_string writes six decimals, so 30.5 becomes 30.500000, which is exact enough
    // for the coordinates used here.
    const auto p = [](double lon, double lat) { return "[" + std::to_string(lon) + "," + std::to_string(lat) + "]"; };
    return "[" + p(lon0, lat0) + "," + p(lon0 + side, lat0) + "," + p(lon0 + side, lat0 + side) + "," +
           p(lon0, lat0 + side) + "," + p(lon0, lat0) + "]";
}

// Takes rings already joined by commas. The first is the outer ring and later ones are holes, as
// in Square(0, 0, 10) + "," + Square(4, 4, 2).
std::string Polygon(const std::string& rings) { return R"({"type":"Polygon","coordinates":[)" + rings + "]}"; }

// The properties text is the bare members without their braces. An empty geometry leaves the key
// out altogether, whereas the text "null" writes a JSON null; both forms are needed below.
std::string Feature(const std::string& properties, const std::string& geometry)
{
    std::string feature = R"({"type":"Feature","properties":{)" + properties + "}";
    if (!geometry.empty()) feature += R"(,"geometry":)" + geometry;
    return feature + "}";
}

// The values are pasted in without JSON escaping, so a name containing a quote or a backslash
// would make the document malformed.
std::string Country(const std::string& name, const std::string& iso, const std::string& continent,
                    const std::string& geometry)
{
    return Feature(R"("NAME":")" + name + R"(","ISO_A2":")" + iso + R"(","CONTINENT":")" + continent + R"(")",
                   geometry);
}

// Elements are inserted as raw JSON and need not be features. The failure tests rely on this to
// place a string or a number in the array.
std::string Collection(const std::vector<std::string>& features)
{
    std::string text = R"({"type":"FeatureCollection","features":[)";
    for (std::size_t i = 0; i < features.size(); ++i) text += (i ? "," : "") + features[i];
    return text + "]}";
}

// Keeps the order of the list, so comparing the result with a vector also checks the order of the
// countries.
std::vector<std::string> Names(const NaturalEarthIndex::CountryList& countries)
{
    std::vector<std::string> names;
    for (const auto& country : countries) names.push_back(country->Name);
    return names;
}

// Runs the load to its end on the calling thread and lets its exception through, which the
// EXPECT_ANY_THROW checks depend on. Without a resolution it passes an empty string.
void Load(NaturalEarthIndex& index, const std::string& resolution = {})
{
    RunUntilComplete(index.LoadAsync(resolution));
}

} // namespace

// List queries return a pointer that can be dereferenced even before a load, while the
// single-country queries return null. Callers need a null check only for the latter.
TEST(NaturalEarthIndexTests, QueriesBeforeAnyLoadAnswerEmpty)
{
    const NaturalEarthIndex index;
    EXPECT_FALSE(index.IsLoaded());
    EXPECT_TRUE(index.GetAllCountries()->empty());
    EXPECT_TRUE(index.GetCountriesByContinent("Europe")->empty());
    EXPECT_EQ(index.GetCountryByIso("FR"), nullptr);
    EXPECT_TRUE(index.GetContinents().empty());
    EXPECT_EQ(index.FindCountryAt(0, 0), nullptr);
}

// Of the 15 features six are kept. Two fall out by continent (the open ocean and Antarctica), two
// for an empty or absent name, and five for a geometry that is absent, null, a point, a two-point
// ring or an empty polygon. None of these makes the load fail.
TEST(NaturalEarthIndexTests, ContinentAndSkipRules)
{
    const TemporaryAssets assets;
    const std::string land = Polygon(Square(0, 0, 1));
    assets.Write(Asset50m,
                 Collection({
                     Country("Russia", "RU", "Europe", land),
                     Country("Germany", "DE", "Europe", land),
                     Country("Open Sea Isles", "XS", "Seven seas (open ocean)", land),
                     Country("Antarctica", "AQ", "Antarctica", land),
                     Country("", "XE", "Europe", land),
                     Feature(R"("ISO_A2":"XN","CONTINENT":"Asia")", land),
                     Country("Norway", "-99", "Europe", land),
                     Country("Nowhere", "", "Asia", land),
                     Country("Germany again", "DE", "Europe", land),
                     Country("No geometry", "G1", "Asia", ""),
                     Country("Null geometry", "G2", "Asia", "null"),
                     Country("Point", "G3", "Asia", R"({"type":"Point","coordinates":[1,2]})"),
                     Country("Sliver", "G4", "Asia", R"({"type":"Polygon","coordinates":[[[0,0],[1,1]]]})"),
                     Country("Empty polygon", "G5", "Asia", R"({"type":"Polygon","coordinates":[]})"),
                     Feature(R"("NAME":"No continent")", land),
                 }));
    NaturalEarthIndex index;
    Load(index);
    ASSERT_TRUE(index.IsLoaded());

    EXPECT_EQ(Names(*index.GetAllCountries()),
              (std::vector<std::string>{"Russia", "Germany", "Norway", "Nowhere", "Germany again", "No continent"}));
    // The file says Europe for this feature, but the index stores Russia as a continent of its
    // own, so it must also be gone from the Europe list checked below.
    EXPECT_EQ(index.GetCountryByIso("RU")->Continent, "Russia");
    EXPECT_EQ(Names(*index.GetCountriesByContinent("Russia")), std::vector<std::string>{"Russia"});
    EXPECT_EQ(Names(*index.GetCountriesByContinent("Europe")),
              (std::vector<std::string>{"Germany", "Norway", "Germany again"}));
    EXPECT_TRUE(index.GetCountriesByContinent("Antarctica")->empty());
    // Continent names are matched with case, and an unknown one gives an empty list, not null.
    EXPECT_TRUE(index.GetCountriesByContinent("europe")->empty());
    // The names come sorted and without repeats. The empty one stems from the feature that has no
    // CONTINENT member, and Antarctica is missing because its only feature was skipped.
    EXPECT_EQ(index.GetContinents(), (std::vector<std::string>{"", "Asia", "Europe", "Russia"}));

    // The index's own list, not a copy.
    EXPECT_EQ(index.GetCountriesByContinent("Europe"), index.GetCountriesByContinent("Europe"));
    // The comparison is between pointers: the full list and the lookup by code share one country
    // object.
    EXPECT_EQ(index.GetAllCountries()->at(0), index.GetCountryByIso("RU"));

    // "-99" and empty codes are not entered; a repeated code keeps the later country.
    EXPECT_EQ(index.GetCountryByIso("-99"), nullptr);
    EXPECT_EQ(index.GetCountryByIso(""), nullptr);
    EXPECT_EQ(index.GetCountryByIso("DE")->Name, "Germany again");
    EXPECT_EQ(index.GetCountryByIso("XS"), nullptr);
    EXPECT_EQ(index.GetCountryByIso("NORWAY"), nullptr);
}

// Holes are read past and not stored, so a country's Rings holds outer rings only, one for each
// usable polygon part.
TEST(NaturalEarthIndexTests, OuterRingsOfPolygonsAndMultiPolygons)
{
    const TemporaryAssets assets;
    // A 10-degree square with a hole; a MultiPolygon of two squares, one
    // with a hole, and a part whose outer ring is too short.
    const std::string withHole = Square(0, 0, 10) + "," + Square(4, 4, 2);
    // The three parts are a plain square at longitude 20, a square at 30 with a hole, and a
    // two-point ring at 40. The last is dropped without dropping the country, which leaves two
    // rings.
    const std::string multi = R"({"type":"MultiPolygon","coordinates":[[)" + Square(20, 0, 1) + "],[" + Square(30, 0, 2) +
                              "," + Square(30.5, 0.5, 1) + R"(],[[[40,0],[41,1]]]]})";
    assets.Write(Asset50m, Collection({
                               Country("Holey", "HO", "Africa", Polygon(withHole)),
                               Country("Islands", "IS", "Oceania", multi),
                           }));
    NaturalEarthIndex index;
    Load(index);

    const auto holey = index.GetCountryByIso("HO");
    ASSERT_EQ(holey->Rings.size(), 1u);
    // Four corners and the repeated first point: the closing position of the GeoJSON ring is kept.
    ASSERT_EQ(holey->Rings[0].size(), 5u);
    // Latitude first, from [longitude, latitude] positions.
    EXPECT_EQ(holey->Rings[0][1], (GeoPoint{0, 10}));
    EXPECT_EQ(holey->Rings[0][2], (GeoPoint{10, 10}));

    const auto islands = index.GetCountryByIso("IS");
    ASSERT_EQ(islands->Rings.size(), 2u);
    EXPECT_EQ(islands->Rings[0][0], (GeoPoint{0, 20}));
    // The second corner of Square(30, 0, 2) is written as [32, 0] and is therefore read as
    // latitude 0, longitude 32.
    EXPECT_EQ(islands->Rings[1][1], (GeoPoint{0, 32}));

    // A point in a hole is still in the country; other parts are found too.
    EXPECT_EQ(index.FindCountryAt(5, 5), holey);
    EXPECT_EQ(index.FindCountryAt(1, 31), islands);
    EXPECT_EQ(index.FindCountryAt(0.5, 20.5), islands);
    // Longitude 15 lies in the gap between the first country, which ends at 10, and the islands,
    // which begin at 20.
    EXPECT_EQ(index.FindCountryAt(0.5, 15), nullptr);
}

// The point (3, 3) lies in both squares, 0 to 10 and 2 to 4. The search stops at the first match
// and does not look for the smaller country, so the order of the file decides.
TEST(NaturalEarthIndexTests, FirstCountryInFileOrderWins)
{
    const TemporaryAssets assets;
    assets.Write(Asset50m, Collection({
                               Country("Outer", "OU", "Europe", Polygon(Square(0, 0, 10))),
                               Country("Inner", "IN", "Europe", Polygon(Square(2, 2, 2))),
                           }));
    NaturalEarthIndex index;
    Load(index);
    EXPECT_EQ(index.FindCountryAt(3, 3)->Name, "Outer");
}

TEST(NaturalEarthIndexTests, PointInRingOnTheUnitSquare)
{
    // (lat, lon) corners; not closed.
    const std::vector<GeoPoint> square{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // The corners follow from the edge rule: (0, 0) is on the west and south edges and counts as
    // inside, (1, 1) is on the east and north edges and does not. A point on an edge shared by two
    // neighbouring squares thus belongs to just one of them.
    const struct {
        double Lat;
        double Lon;
        bool Inside;
    } cases[] = {
        {0.5, 0.5, true},  {0.5, 1.5, false}, {0.5, -0.5, false}, {1.5, 0.5, false}, {-0.5, 0.5, false},
        // West and south edges count as inside, east and north edges not.
        {0.5, 0.0, true},  {0.5, 1.0, false}, {0.0, 0.5, true},   {1.0, 0.5, false},
        {0.0, 0.0, true},  {1.0, 1.0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NaturalEarthIndex::PointInRing(square, c.Lat, c.Lon), c.Inside) << c.Lat << ", " << c.Lon;
    }
    // An explicitly closed ring gives the same answers; an empty ring none.
    const std::vector<GeoPoint> closed{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
    // Closing the ring only adds an edge of zero length between two equal points, which must not
    // flip any answer.
    for (const auto& c : cases) EXPECT_EQ(NaturalEarthIndex::PointInRing(closed, c.Lat, c.Lon), c.Inside);
    EXPECT_FALSE(NaturalEarthIndex::PointInRing({}, 0.5, 0.5));
    // Plane coordinates: no wrap at the antimeridian.
    const std::vector<GeoPoint> acrossDateLine{{0, 170}, {0, 190}, {10, 190}, {10, 170}};
    // Longitudes 185 and -175 are the same meridian, yet only the first is within the ring's 170
    // to 190. A caller has to use the same range of longitudes as the ring.
    EXPECT_TRUE(NaturalEarthIndex::PointInRing(acrossDateLine, 5, 185));
    EXPECT_FALSE(NaturalEarthIndex::PointInRing(acrossDateLine, 5, -175));
}

TEST(NaturalEarthIndexTests, ResolutionChoosesTheAsset)
{
    const TemporaryAssets assets;
    assets.Write(Asset50m, Collection({Country("Fine", "FI", "Europe", Polygon(Square(0, 0, 1)))}));
    assets.Write(Asset110m, Collection({Country("Coarse", "CO", "Europe", Polygon(Square(0, 0, 1)))}));
    // The first element spells out the pair type so that the braced ones after it can be converted
    // to it. Only the exact text "110m" selects the coarse asset; the others, including "110M",
    // end up at the 50m one.
    for (const auto& [resolution, expected] : {std::pair<std::string, std::string>{"110m", "Coarse"},
                                               {"", "Fine"},
                                               {"50m", "Fine"},
                                               {"110M", "Fine"}}) {
        NaturalEarthIndex index;
        Load(index, resolution);
        EXPECT_EQ(Names(*index.GetAllCountries()), std::vector<std::string>{expected}) << resolution;
    }
    // The argument of LoadAsync may be left out altogether, with the same result as an empty
    // string.
    NaturalEarthIndex index;
    RunUntilComplete(index.LoadAsync());
    EXPECT_EQ(index.GetAllCountries()->at(0)->Name, "Fine");
}

// A wrong structure fails the load, in contrast to the features that are merely skipped. An absent
// CONTINENT is accepted but a null one throws, and a Point with an array of coordinates is skipped
// but one with an object throws.
TEST(NaturalEarthIndexTests, MalformedDocumentsFailTheLoad)
{
    const TemporaryAssets assets;
    const std::string good = Country("Good", "GO", "Europe", Polygon(Square(0, 0, 1)));
    const std::string cases[] = {
        "not json",
        "[]",
        R"({"type":"FeatureCollection"})",
        R"({"features":{}})",
        Collection({good, R"({"type":"Feature"})"}),
        Collection({good, R"({"type":"Feature","properties":null})"}),
        Collection({good, R"("a string")"}),
        Collection({good, Feature(R"("NAME":"X","CONTINENT":"Asia")", R"({"type":"Polygon"})")}),
        Collection({good, Feature(R"("NAME":"X","CONTINENT":"Asia")", R"({"type":"Point","coordinates":{}})")}),
        Collection({good, Country("X", "XX", "Asia", R"({"type":"Polygon","coordinates":[[[0,0],[1],[1,1]]]})")}),
        Collection({good, Country("X", "XX", "Asia", R"({"type":"Polygon","coordinates":[[[0,0],[1,"1"],[1,1]]]})")}),
        Collection({good, Country("X", "XX", "Asia", R"({"type":"MultiPolygon","coordinates":[5]})")}),
        Collection({good, Feature(R"("NAME":7,"CONTINENT":"Asia")", Polygon(Square(0, 0, 1)))}),
        Collection({good, Feature(R"("NAME":"X","CONTINENT":null)", Polygon(Square(0, 0, 1)))}),
    };
    for (const std::string& text : cases) {
        assets.Write(Asset50m, text);
        // A new index for each text, so that neither the loaded flag nor the countries of an
        // earlier case can influence the checks.
        NaturalEarthIndex index;
        EXPECT_ANY_THROW(Load(index)) << text;
        EXPECT_FALSE(index.IsLoaded()) << text;
        // What was read before the failure stays and is answered from.
        if (text.find("Good") != std::string::npos) {
            EXPECT_EQ(Names(*index.GetAllCountries()), std::vector<std::string>{"Good"}) << text;
            EXPECT_EQ(index.GetCountryByIso("GO")->Name, "Good");
        }
    }

    assets.Remove(Asset50m);
    // An absent asset is reported by an exception as well, not as an empty index.
    NaturalEarthIndex missing;
    EXPECT_ANY_THROW(Load(missing));
    EXPECT_FALSE(missing.IsLoaded());
}

// The second document holds a valid country followed by a bare number, so the reload throws
// halfway. By then the old collections are already gone: the index answers with Second alone, and
// IsLoaded stays true from the first load.
TEST(NaturalEarthIndexTests, ReloadReplacesTheCollectionsButKeepsWhatCallersHold)
{
    const TemporaryAssets assets;
    assets.Write(Asset50m, Collection({Country("First", "FI", "Europe", Polygon(Square(0, 0, 1)))}));
    NaturalEarthIndex index;
    Load(index);
    // Taken before the reload to show that it starts a new list and does not clear the old one in
    // place; both the list and the country remain readable afterwards.
    const auto held = index.GetAllCountries();
    const auto heldCountry = index.GetCountryByIso("FI");

    assets.Write(Asset50m, Collection({Country("Second", "SE", "Asia", Polygon(Square(0, 0, 1))), "7"}));
    EXPECT_ANY_THROW(Load(index));
    EXPECT_TRUE(index.IsLoaded());
    EXPECT_EQ(Names(*index.GetAllCountries()), std::vector<std::string>{"Second"});
    EXPECT_EQ(index.GetCountryByIso("FI"), nullptr);
    EXPECT_EQ(Names(*held), std::vector<std::string>{"First"});
    EXPECT_EQ(heldCountry->Name, "First");
}

TEST(NaturalEarthIndexTests, RealCountriesAt50m)
{
    const auto file = Kelvane::Testing::SharedDataFile("naturalearth/ne_50m_admin_0_countries.geojson");
    // The real data is optional, and without it the test is skipped, not failed.
    if (!file) GTEST_SKIP() << "no shared Natural Earth data";
    const TemporaryAssets assets;
    assets.Link(Asset50m, *file);
    NaturalEarthIndex index;
    Load(index);
    ASSERT_TRUE(index.IsLoaded());

    // 241 features: Antarctica and the 8 of the open seas are left out.
    EXPECT_EQ(index.GetAllCountries()->size(), 241u - 9u);
    EXPECT_EQ(index.GetContinents(), (std::vector<std::string>{"Africa", "Asia", "Europe", "North America", "Oceania",
                                                               "Russia", "South America"}));
    EXPECT_EQ(index.FindCountryAt(47.14, 9.52)->Name, "Liechtenstein");
    EXPECT_EQ(index.FindCountryAt(48.86, 2.35)->Name, "France");
    EXPECT_EQ(index.FindCountryAt(40.0, -30.0), nullptr);
    // The point lies in Antarctica, which was left out on loading, so the answer is the same as
    // for the open sea.
    EXPECT_EQ(index.FindCountryAt(-85.0, 0.0), nullptr);

    const auto russia = index.GetCountryByIso("RU");
    ASSERT_NE(russia, nullptr);
    EXPECT_EQ(russia->Continent, "Russia");
    EXPECT_EQ(index.FindCountryAt(55.75, 37.62), russia);
    // Russia's far east lies beyond the cut at 180 degrees as a ring of its own.
    EXPECT_EQ(index.FindCountryAt(65.0, -175.0), russia);
    EXPECT_EQ(index.GetCountryByIso("LI")->Name, "Liechtenstein");
    EXPECT_EQ(index.GetCountryByIso("FR"), nullptr); // France has no code ("-99") in this release
}

// Loads the same countries from two differently written files and compares them point by point, so
// neither the layout of the text nor the way numbers are printed may affect the result.
TEST(NaturalEarthIndexTests, RealCountriesAt110mDoNotDependOnFormatting)
{
    const auto compact = Kelvane::Testing::SharedDataFile("naturalearth/ne_110m_admin_0_countries.geojson");
    const auto pretty =
        Kelvane::Testing::SharedDataFile("naturalearth/alt-format/ne_110m_admin_0_countries.ogr2ogr.geojson");
    if (!compact || !pretty) GTEST_SKIP() << "no shared Natural Earth data";
    const TemporaryAssets assets;
    assets.Link(Asset110m, *compact);
    NaturalEarthIndex a;
    Load(a, "110m");
    // Both files go under the same asset name, so this link must wait until the first index has
    // finished loading. That index keeps what it has read.
    assets.Link(Asset110m, *pretty);
    NaturalEarthIndex b;
    Load(b, "110m");

    const auto& left = *a.GetAllCountries();
    const auto& right = *b.GetAllCountries();
    ASSERT_EQ(left.size(), 177u - 2u);
    // Has to stop the test on a mismatch, because the loop indexes both lists by the size of the
    // left one. The same holds for the ring and point counts further down.
    ASSERT_EQ(right.size(), left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(left[i]->Name, right[i]->Name);
        EXPECT_EQ(left[i]->IsoA2, right[i]->IsoA2);
        EXPECT_EQ(left[i]->Continent, right[i]->Continent);
        ASSERT_EQ(left[i]->Rings.size(), right[i]->Rings.size()) << left[i]->Name;
        for (std::size_t r = 0; r < left[i]->Rings.size(); ++r) {
            ASSERT_EQ(left[i]->Rings[r].size(), right[i]->Rings[r].size());
            for (std::size_t p = 0; p < left[i]->Rings[r].size(); ++p) {
                // The coordinates may be printed with different numbers of decimals, hence a
                // tolerance in degrees and not equality.
                EXPECT_NEAR(left[i]->Rings[r][p].Lat, right[i]->Rings[r][p].Lat, 1e-6);
                EXPECT_NEAR(left[i]->Rings[r][p].Lon, right[i]->Rings[r][p].Lon, 1e-6);
            }
        }
    }
}
