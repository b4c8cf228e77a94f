// The parser does with each tag what the vocabulary's tables say.
#include "pbf/TagVocabulary.h"

#include "pbf/OsmPbfParser.h"
#include "support/OsmBlockWriter.h"
#include "support/ParserRecorder.h"
#include "support/PbfWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>

using namespace Kelvane::Testing;
using Kelvane::Pbf::OsmElementType;
using Kelvane::Pbf::OsmPbfParser;
using Kelvane::Pbf::TagVocabulary;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;
using Lines = std::vector<std::string>;

namespace {

Lines Parse(const OsmBlockWriter& writer, int events)
{
    OsmPbfParser parser;
    ParserRecorder recorder(parser, events);
    ParseBytes(parser, PbfWriter().Data(writer.Build()).Bytes());
    return recorder.Lines;
}

// The event line of a way with the one tag, or nothing when it is dropped.
Lines ParseWay(std::string_view key, std::string_view value)
{
    OsmBlockWriter writer;
    writer.Way(7, {{std::string(key), std::string(value)}}, {1, 2});
    return Parse(writer, ParserRecorder::Ways);
}

std::string WayLine(OsmElementType type, std::string_view subtype)
{
    return "way 7 " + std::to_string(static_cast<int>(type)) + " " + std::string(subtype) + " [1,2]";
}

// The point-of-interest and place lines of a node with these tags; nodes are
// decoded only for a node subscriber.
Lines ParseNode(const Tags& tags)
{
    OsmBlockWriter writer;
    writer.Node(3, 47, 9, tags);
    Lines lines = Parse(writer, ParserRecorder::Nodes | ParserRecorder::Pois | ParserRecorder::Places);
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("node "); });
    return lines;
}

template <std::size_t N>
std::vector<std::string> Members(const Kelvane::Pbf::TagSet<N>& set)
{
    return {set.Members().begin(), set.Members().end()};
}

} // namespace

TEST(TagVocabularyTests, EveryWayValueOfTheTablesGetsItsClass)
{
    for (const TagVocabulary::Highway& highway : TagVocabulary::Highways) {
        SCOPED_TRACE(highway.Value);
        if (highway.IsRoad) {
            EXPECT_THAT(ParseWay("highway", highway.Value), ElementsAre(WayLine(OsmElementType::Road, highway.Value)));
        } else {
            EXPECT_THAT(ParseWay("highway", highway.Value), IsEmpty());
        }
    }
    using Values = std::span<const TagVocabulary::AreaValue>;
    for (const auto& [key, values] : {std::pair{"natural", Values(TagVocabulary::NaturalValues)},
                                      std::pair{"leisure", Values(TagVocabulary::LeisureValues)},
                                      std::pair{"landuse", Values(TagVocabulary::LanduseValues)}}) {
        for (const TagVocabulary::AreaValue& area : values) {
            SCOPED_TRACE(std::string(key) + "=" + std::string(area.Value));
            EXPECT_THAT(ParseWay(key, area.Value), ElementsAre(WayLine(area.Class, area.Value)));
        }
    }
    // Every waterway and water value is water, lines and areas alike.
    for (const TagVocabulary::Waterway& line : TagVocabulary::WaterwayLines)
        EXPECT_THAT(ParseWay("waterway", line.Value), ElementsAre(WayLine(OsmElementType::Water, line.Value)));
    EXPECT_THAT(ParseWay("waterway", "dam"), ElementsAre(WayLine(OsmElementType::Water, "dam")));
    EXPECT_THAT(ParseWay("water", "pond"), ElementsAre(WayLine(OsmElementType::Water, "pond")));
    // Values outside the tables classify nothing.
    for (const auto& [key, value] : {std::pair{"highway", "bridleway"}, std::pair{"natural", "beach"},
                                     std::pair{"leisure", "pitch"}, std::pair{"landuse", "quarry"}})
        EXPECT_THAT(ParseWay(key, value), IsEmpty()) << key << "=" << value;
}

TEST(TagVocabularyTests, PointOfInterestKeysAndMinorValuesAsTabled)
{
    for (const TagVocabulary::PoiKey& key : TagVocabulary::PoiKeys) {
        SCOPED_TRACE(key.Value);
        const std::string k(key.Value);
        EXPECT_THAT(ParseNode({{k, "x"}}), ElementsAre("poi 3 " + k + "=x name=absent"));
        // On a building, only the keys of ways name it.
        OsmBlockWriter writer;
        writer.Way(7, {{"building", "yes"}, {k, "x"}}, {1, 2});
        EXPECT_THAT(Parse(writer, ParserRecorder::Ways),
                    ElementsAre(key.OnWays ? "way 7 3 |x [1,2]" : "way 7 3 | [1,2]"));
    }
    // Minor values come in unnamed unless the table keeps them out; named, all of them do.
    for (const TagVocabulary::PoiValue& poi : TagVocabulary::MinorPoiValues) {
        SCOPED_TRACE(poi.Value);
        const std::string value(poi.Value);
        const bool unnamedImported = poi.Kind != TagVocabulary::MinorPoi::ImportedNamedOnly;
        EXPECT_EQ(ParseNode({{"amenity", value}}).size(), unnamedImported ? 1u : 0u);
        EXPECT_THAT(ParseNode({{"amenity", value}, {"name", "N"}}),
                    ElementsAre("poi 3 amenity=" + value + " name='N'"));
    }
}

TEST(TagVocabularyTests, PlacesAsTabledAndRankedLargestFirst)
{
    int rank = -1;
    for (const TagVocabulary::Place& place : TagVocabulary::Places) {
        const std::string value(place.Value);
        EXPECT_THAT(ParseNode({{"place", value}, {"name", "P"}}), ElementsAre("place 3 " + value + " P"));
        EXPECT_GT(place.Rank, rank) << value;
        EXPECT_LT(place.Rank, TagVocabulary::OtherPlaceRank) << value;
        rank = place.Rank;
    }
    EXPECT_THAT(ParseNode({{"place", "locality"}, {"name", "P"}}), IsEmpty());
}

TEST(TagVocabularyTests, TheParsersSetsHoldTheirValues)
{
    EXPECT_THAT(Members(OsmPbfParser::RoadHighwayValues),
                UnorderedElementsAreArray({"motorway", "trunk", "primary", "secondary", "tertiary", "motorway_link",
                                           "trunk_link", "primary_link", "secondary_link", "tertiary_link",
                                           "residential", "unclassified", "service", "living_street", "pedestrian",
                                           "track", "footway", "cycleway", "path"}));
    EXPECT_THAT(Members(OsmPbfParser::PoiCategoryKeys),
                UnorderedElementsAreArray({"amenity", "shop", "tourism", "healthcare", "office"}));
    EXPECT_THAT(Members(OsmPbfParser::PlaceTypes),
                UnorderedElementsAreArray({"city", "town", "village", "hamlet", "suburb"}));
    EXPECT_THAT(
        Members(OsmPbfParser::IgnoredPoiValues),
        UnorderedElementsAreArray({"information", "post_box", "recycling", "bench", "telephone", "vending_machine",
                                   "waste_basket", "bicycle_parking", "waste_disposal", "letter_box", "drinking_water",
                                   "fire_hydrant", "bollard", "surveillance", "street_lamp", "clock", "manhole"}));
}
