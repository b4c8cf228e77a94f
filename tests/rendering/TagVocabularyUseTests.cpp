// Every tag value that the importer, the queries, the renderer or a theme
// names is one the parser classifies: a colour, a filter, a width or a
// quality rule for a value no stored way or point ever has would be dead.
#include "data/MapImporter.h"
#include "data/MapQuerySql.h"
#include "pbf/OsmPbfParser.h"
#include "pbf/TagVocabulary.h"
#include "rendering/MapRenderer.h"
#include "rendering/MapTheme.h"
#include "support/OsmBlockWriter.h"
#include "support/ParserRecorder.h"
#include "support/PbfWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

using namespace Kelvane::Testing;
using Kelvane::Data::MapImporter;
using Kelvane::Data::MapQuerySql;
using Kelvane::Pbf::OsmElementType;
using Kelvane::Pbf::OsmPbfParser;
using Kelvane::Pbf::TagVocabulary;
using Kelvane::Rendering::MapRenderer;
using Kelvane::Rendering::MapTheme;

namespace {

// Values named without ever being classified, and why they stay.
const std::map<std::string, std::string> Unclassified = {
    {"steps", "the Medium quality's list of dropped roads has always named it, though no way is kept as a road for "
              "it"},
};

// One value to check and the list it came from. Where serves only the failure message, so a
// failing run tells which list to correct.
struct Use {
    std::string Where;
    std::string Value;
};

// Takes any range whose elements convert explicitly to std::string, so the strings from Quoted
// pass through it as well as the Members() lists. Entries are appended, and one vector can gather
// several sources before it is checked.
template <class Values>
void Add(std::vector<Use>& uses, const std::string& where, const Values& values)
{
    for (const auto& value : values) uses.push_back({where, std::string(value)});
}

// Here the map's keys are the tag values under test; the colours play no part.
void AddKeys(std::vector<Use>& uses, const std::string& where, const MapTheme::ColorMap& map)
{
    for (const auto& [key, colour] : map) uses.push_back({where, key});
}

// The values quoted in an SQL condition.
std::vector<std::string> Quoted(std::string_view sql)
{
    std::vector<std::string> values;
    // The regex iterator refers back to the text and the pattern while it runs, so both are named
    // locals that outlive the loop. For "x IN ('a', 'b')" the first capture group gives a and then
    // b, without their quotes.
    const std::string text(sql);
    const std::regex quoted("'([^']*)'");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted); it != std::sregex_iterator(); ++it)
        values.push_back((*it)[1]);
    return values;
}

// Each zoom at which a query's conditions change, and one beyond.
constexpr double Zooms[] = {0, 4, 6, 8, 9, 10, 12, 13, 14, 16, 18};

// Asks the real parser instead of a copy of its rules: a block with a single way carrying the
// single tag is encoded, parsed, and the type reported through WayParsed is kept. The result stays
// nullopt when the parser raises no way at all, which is how an unclassified value shows.
std::optional<OsmElementType> ClassOfWay(const std::string& key, const std::string& value)
{
    OsmPbfParser parser;
    std::optional<OsmElementType> type;
    parser.WayParsed +=
        [&](std::int64_t, OsmElementType t, std::string_view, std::span<const std::int64_t>) { type = t; };
    OsmBlockWriter writer;
    writer.Way(1, {{key, value}}, {1, 2});
    ParseBytes(parser, PbfWriter().Data(writer.Build()).Bytes());
    return type;
}

// The point-of-interest and place lines a named node with the one tag raises;
// nodes are decoded only for a node subscriber.
std::vector<std::string> NamedNode(const std::string& key, const std::string& value)
{
    OsmPbfParser parser;
    ParserRecorder recorder(parser, ParserRecorder::Nodes | ParserRecorder::Pois | ParserRecorder::Places);
    OsmBlockWriter writer;
    writer.Node(1, 47, 9, {{key, value}, {"name", "N"}});
    ParseBytes(parser, PbfWriter().Data(writer.Build()).Bytes());
    // Subscribing to nodes makes the recorder write node lines too. They are dropped here so that
    // callers can compare the result with exactly the one line they expect.
    std::erase_if(recorder.Lines, [](const std::string& line) { return line.starts_with("node "); });
    return recorder.Lines;
}

} // namespace

TEST(TagVocabularyUseTests, EveryHighwayValueNamedAnywhereIsARoad)
{
    std::vector<Use> uses;
    Add(uses, "High quality", MapImporter::HighQualityExcludedRoads.Members());
    Add(uses, "Medium quality", MapImporter::MediumQualityExcludedRoads.Members());
    // This list names roads to keep while the two above name roads to drop. For this test the
    // difference doesn't matter, as each names highway values that have to exist.
    Add(uses, "Low quality", MapImporter::LowQualityKeptRoads.Members());
    Add(uses, "path layer", MapRenderer::PathHighways.Members());
    for (const TagVocabulary::Highway& highway : TagVocabulary::Highways)
        uses.push_back({"road widths", std::string(highway.Value)});
    for (const MapTheme* theme : MapTheme::All()) {
        AddKeys(uses, theme->Id + " road colours", theme->RoadColors);
        AddKeys(uses, theme->Id + " casing colours", theme->CasingColors);
    }
    // A zoom without a filter adds nothing. The same value may be collected at several zooms,
    // which only repeats its check under another label.
    for (double zoom : Zooms)
        if (const auto filter = MapQuerySql::RoadFilter(zoom))
            Add(uses, "road filter at zoom " + std::to_string(zoom), Quoted(*filter));

    for (const Use& use : uses) {
        SCOPED_TRACE(use.Where + ": " + use.Value);
        if (const auto exempt = Unclassified.find(use.Value); exempt != Unclassified.end()) {
            // Once classified, it needs no exemption.
            EXPECT_EQ(ClassOfWay("highway", use.Value), std::nullopt) << exempt->second;
            continue;
        }
        // An empty optional never equals a type, so a value the parser ignores fails here just
        // like one it files under another type.
        EXPECT_EQ(ClassOfWay("highway", use.Value), OsmElementType::Road);
    }
}

TEST(TagVocabularyUseTests, EveryAreaAndWaterValueNamedAnywhereIsClassified)
{
    for (const MapTheme* theme : MapTheme::All()) {
        for (const auto& [value, colour] : theme->AreaColors) {
            SCOPED_TRACE(theme->Id + " area colours: " + value);
            // Area colours are looked up for parks and land use.
            const bool park = ClassOfWay("landuse", value) == OsmElementType::Park ||
                              ClassOfWay("leisure", value) == OsmElementType::Park ||
                              ClassOfWay("natural", value) == OsmElementType::Park;
            EXPECT_TRUE(park);
        }
    }
    // Two sides have to agree on each value: the parser must store the way as water, and the
    // renderer must recognise the value as a waterway line.
    for (const TagVocabulary::Waterway& line : TagVocabulary::WaterwayLines) {
        EXPECT_EQ(ClassOfWay("waterway", std::string(line.Value)), OsmElementType::Water) << line.Value;
        EXPECT_TRUE(MapRenderer::IsWaterwayLine(line.Value)) << line.Value;
    }
}

TEST(TagVocabularyUseTests, EveryPointOfInterestAndPlaceValueNamedAnywhereComesIn)
{
    for (const MapTheme* theme : MapTheme::All()) {
        // These colours are keyed by the tag's key, not its value, so an arbitrary value x stands
        // in. For a key k the parser must raise exactly "poi 1 k=x name='N'", where 1 is the
        // node's id.
        for (const auto& [key, colour] : theme->PoiColors) {
            EXPECT_EQ(NamedNode(key, "x"), std::vector<std::string>{"poi 1 " + key + "=x name='N'"})
                << theme->Id << " point-of-interest colours: " << key;
        }
    }
    std::vector<Use> values;
    Add(values, "hidden points of interest", MapRenderer::HiddenPoiSubtypes.Members());
    Add(values, "minor points of interest", MapRenderer::MinorPoiSubtypes.Members());
    // The test node has a name, and with one even a value from the ignored list is expected to
    // raise its line.
    Add(values, "ignored points of interest", OsmPbfParser::IgnoredPoiValues.Members());
    for (const Use& use : values) {
        // The whole vector is compared, so a second line, such as a place raised beside the point
        // of interest, fails as surely as a missing one.
        EXPECT_EQ(NamedNode("amenity", use.Value), std::vector<std::string>{"poi 1 amenity=" + use.Value + " name='N'"})
            << use.Where << ": " << use.Value;
    }

    std::vector<Use> places;
    // Place types come from the SQL text at each zoom, then from the rank table below, and both
    // sources go through the same two checks.
    for (double zoom : Zooms)
        Add(places, "places at zoom " + std::to_string(zoom), Quoted(MapQuerySql::PlaceTypeList(zoom)));
    for (const TagVocabulary::Place& place : TagVocabulary::Places)
        places.push_back({"place ranks", std::string(place.Value)});
    for (const Use& use : places) {
        EXPECT_EQ(NamedNode("place", use.Value), std::vector<std::string>{"place 1 " + use.Value + " N"})
            << use.Where << ": " << use.Value;
        // The comparison is strict: a place type the renderer ranks equal to OtherPlaceRank fails,
        // so each named type needs a rank of its own ahead of that catch-all.
        EXPECT_LT(MapRenderer::GetPlaceRank(use.Value), TagVocabulary::OtherPlaceRank) << use.Value;
    }
}
