#pragma once

#include "pbf/OsmElementType.h"
#include "pbf/TagSet.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace Kelvane::Pbf {

// The tags the system reads and what it makes of them: the class a way
// takes, how far down the import qualities a road is kept, how wide a line
// is drawn, which points of interest count for little and how places rank.
// The parser's, the importer's and the renderer's sets are drawn from these
// tables. Values are compared ordinally and case-sensitively, except where
// the renderer says otherwise.
class TagVocabulary {
public:
    // How far down the import qualities a road is kept.
    enum class RoadRank : std::uint8_t {
        Main,  // at every quality
        Local, // dropped at Low; any highway value outside the table ranks so
        Minor, // dropped at Medium and Low
        Path,  // dropped at every quality but Original
    };

    struct Highway {
        std::string_view Value;
        // A way with this value is kept as a road.
        bool IsRoad;
        RoadRank Rank;
        // The stroke in px before the zoom's factor, not drawn below DrawnFromZoom.
        float Width;
        double DrawnFromZoom;
        // Drawn dashed, in the layer of paths.
        bool IsPath;
    };

    static constexpr Highway Highways[] = {
        {"motorway", true, RoadRank::Main, 4, 0, false},
        {"trunk", true, RoadRank::Main, 3.5f, 0, false},
        {"primary", true, RoadRank::Main, 3, 0, false},
        {"secondary", true, RoadRank::Main, 2.5f, 0, false},
        {"tertiary", true, RoadRank::Main, 2, 0, false},
        {"motorway_link", true, RoadRank::Main, 4, 0, false},
        {"trunk_link", true, RoadRank::Main, 3.5f, 0, false},
        {"primary_link", true, RoadRank::Main, 3, 0, false},
        {"secondary_link", true, RoadRank::Main, 2.5f, 0, false},
        {"tertiary_link", true, RoadRank::Main, 2, 0, false},
        {"residential", true, RoadRank::Local, 1.5f, 0, false},
        {"unclassified", true, RoadRank::Local, 1.5f, 0, false},
        {"service", true, RoadRank::Minor, 1, 0, false},
        {"living_street", true, RoadRank::Local, 1.5f, 0, false},
        {"pedestrian", true, RoadRank::Minor, 1.5f, 0, false},
        {"track", true, RoadRank::Minor, 0.6f, 13, true},
        {"footway", true, RoadRank::Path, 0.8f, 14, true},
        {"cycleway", true, RoadRank::Path, 0.8f, 14, true},
        {"path", true, RoadRank::Path, 0.8f, 14, true},
        // Never kept as a road, yet ranked: the Medium quality's list of dropped roads has always named it.
        {"steps", false, RoadRank::Minor, 1, 0, false},
    };
    // The stroke of a road whose value is not in the table, or which has none.
    static constexpr float OtherRoadWidth = 1;

    // Every waterway value makes a water way; these are lines, stroked and
    // never filled, and have a stroke of their own.
    struct Waterway {
        std::string_view Value;
        float Width;
        double DrawnFromZoom;
    };

    static constexpr Waterway WaterwayLines[] = {
        {"river", 3, 0},     {"stream", 1.5f, 14}, {"canal", 2.5f, 0},
        {"ditch", 0.8f, 14}, {"drain", 0.8f, 14},  {"brook", 1.5f, 14},
    };
    // The stroke of any other water way, an area's outline among them.
    static constexpr float OtherWaterwayWidth = 1;

    // A value of an area key and the class it gives; the key's other values give none.
    struct AreaValue {
        std::string_view Value;
        OsmElementType Class;
    };

    static constexpr AreaValue NaturalValues[] = {
        {"water", OsmElementType::Water},
        {"wood", OsmElementType::Park},
        {"scrub", OsmElementType::Park},
    };
    static constexpr AreaValue LeisureValues[] = {
        {"park", OsmElementType::Park},
        {"garden", OsmElementType::Park},
        {"nature_reserve", OsmElementType::Park},
    };
    static constexpr AreaValue LanduseValues[] = {
        {"forest", OsmElementType::Park},
        {"grass", OsmElementType::Park},
        {"meadow", OsmElementType::Park},
        {"farmland", OsmElementType::Park},
        {"orchard", OsmElementType::Park},
        {"vineyard", OsmElementType::Park},
        {"recreation_ground", OsmElementType::Park},
        {"residential", OsmElementType::Park},
        {"industrial", OsmElementType::Park},
        {"commercial", OsmElementType::Park},
        {"retail", OsmElementType::Park},
    };

    // The keys that make a point of interest; the value is its subtype.
    struct PoiKey {
        std::string_view Value;
        // Also on ways, where the first value names a building.
        bool OnWays;
    };

    static constexpr PoiKey PoiKeys[] = {
        {"amenity", true}, {"shop", true}, {"tourism", true}, {"healthcare", false}, {"office", true},
    };

    // Points of interest that count for little on the map.
    enum class MinorPoi : std::uint8_t {
        NamedOnly,         // drawn only with a name
        ImportedNamedOnly, // imported, and so drawn, only with a name
        NeverDrawn,        // imported, but never drawn
    };

    struct PoiValue {
        std::string_view Value;
        MinorPoi Kind;
    };

    static constexpr PoiValue MinorPoiValues[] = {
        {"information", MinorPoi::ImportedNamedOnly},
        {"post_box", MinorPoi::ImportedNamedOnly},
        {"recycling", MinorPoi::ImportedNamedOnly},
        {"bench", MinorPoi::ImportedNamedOnly},
        {"telephone", MinorPoi::ImportedNamedOnly},
        {"vending_machine", MinorPoi::ImportedNamedOnly},
        {"waste_basket", MinorPoi::ImportedNamedOnly},
        {"bicycle_parking", MinorPoi::ImportedNamedOnly},
        {"waste_disposal", MinorPoi::ImportedNamedOnly},
        {"letter_box", MinorPoi::ImportedNamedOnly},
        {"drinking_water", MinorPoi::ImportedNamedOnly},
        {"fire_hydrant", MinorPoi::ImportedNamedOnly},
        {"bollard", MinorPoi::ImportedNamedOnly},
        {"surveillance", MinorPoi::ImportedNamedOnly},
        {"street_lamp", MinorPoi::ImportedNamedOnly},
        {"clock", MinorPoi::ImportedNamedOnly},
        {"manhole", MinorPoi::ImportedNamedOnly},
        {"compressed_air", MinorPoi::NeverDrawn},
        {"charging_station", MinorPoi::NamedOnly},
        {"atm", MinorPoi::NamedOnly},
        {"parking_space", MinorPoi::NeverDrawn},
        {"parking_entrance", MinorPoi::NeverDrawn},
        {"motorcycle_parking", MinorPoi::NeverDrawn},
        {"toilets", MinorPoi::NamedOnly},
        {"shelter", MinorPoi::NamedOnly},
        {"hunting_stand", MinorPoi::NamedOnly},
        {"give_box", MinorPoi::NamedOnly},
        {"photo_booth", MinorPoi::NamedOnly},
        {"bbq", MinorPoi::NamedOnly},
        {"artwork", MinorPoi::NamedOnly},
        {"vacant", MinorPoi::NeverDrawn},
    };

    // The values of "place" that make a named place, largest first.
    struct Place {
        std::string_view Value;
        // Lower ranks are drawn last, over higher ones.
        int Rank;
        float LabelSize;
    };

    static constexpr Place Places[] = {
        {"city", 0, 16}, {"town", 1, 14}, {"village", 2, 12}, {"suburb", 3, 11}, {"hamlet", 4, 10},
    };
    static constexpr int OtherPlaceRank = 5;
    static constexpr float OtherPlaceLabelSize = 10;

    static constexpr auto RoadHighwayValues = TagSetOf<Highways, [](const Highway& h) { return h.IsRoad; }>();
    static constexpr auto PoiCategoryKeys = TagSetOf<PoiKeys, [](const PoiKey&) { return true; }>();
    static constexpr auto WayPoiKeys = TagSetOf<PoiKeys, [](const PoiKey& k) { return k.OnWays; }>();
    static constexpr auto IgnoredPoiValues =
        TagSetOf<MinorPoiValues, [](const PoiValue& v) { return v.Kind == MinorPoi::ImportedNamedOnly; }>();
    static constexpr auto PlaceTypes = TagSetOf<Places, [](const Place&) { return true; }>();

    // The class of a way that a tag gives on its own; none for a tag that
    // does not classify (a building, a name, a point of interest, anything
    // else). The parser asks it of each tag in file order, so this runs for
    // every tag of every way.
    static constexpr std::optional<OsmElementType> WayClass(std::string_view key, std::string_view value) noexcept
    {
        const auto classOf = [value](const auto& values) -> std::optional<OsmElementType> {
            if (const AreaValue* entry = FindTag(values, value)) return entry->Class;
            return std::nullopt;
        };
        if (key == "highway") {
            if (RoadHighwayValues.Contains(value)) return OsmElementType::Road;
            return std::nullopt;
        }
        if (key == "waterway") return OsmElementType::Water;
        if (key == "natural") return classOf(NaturalValues);
        if (key == "water") return OsmElementType::Water;
        if (key == "leisure") return classOf(LeisureValues);
        if (key == "landuse") return classOf(LanduseValues);
        return std::nullopt;
    }

    // The table's entry for a value, or nullptr.
    static constexpr const Highway* FindHighway(std::string_view value) noexcept { return FindTag(Highways, value); }
    static constexpr const Waterway* FindWaterwayLine(std::string_view value) noexcept
    {
        return FindTag(WaterwayLines, value);
    }
    static constexpr const Place* FindPlace(std::string_view value) noexcept { return FindTag(Places, value); }
};

} // namespace Kelvane::Pbf
