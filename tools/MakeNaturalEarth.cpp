// kelvane-make-naturalearth countries <ne_admin_0_countries.geojson> <output.geojson> [<index-v1.json>]
// kelvane-make-naturalearth places <ne_populated_places.geojson> <output.json>
//
// Builds the packaged Natural Earth files from the public GeoJSON releases.
// countries: the same feature collection, every feature in file order, each
//            with only the properties "NAME", "ISO_A2" and "CONTINENT" (those
//            that are strings) and its geometry as it stands. "ISO_A2" is
//            the source's ISO_A2_EH when present, else its ISO_A2 when that
//            is a code, else its WB_A2 when that is one, else the one code
//            of the catalogue's region named as the country, else ISO_A2.
// places:    one array of [name, longitude, latitude, scale rank], from the
//            Point features of a populated-places file; the "simple" sets
//            spell the properties in lower case, the full sets in upper case,
//            and both are read. Places are ordered by falling scale rank
//            (stable), so that where labels overlap the more prominent place
//            is drawn last, on top.
// Outputs are written beside their final name and renamed into place, so an
// interrupted run never leaves a truncated file that looks up to date.
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using simdjson::dom::element;
using simdjson::dom::element_type;

Json ToJson(element value)
{
    switch (value.type()) {
    case element_type::ARRAY: {
        Json array = Json::array();
        for (element item : value.get_array()) array.push_back(ToJson(item));
        return array;
    }
    case element_type::OBJECT: {
        Json object = Json::object();
        for (auto field : value.get_object()) object[std::string(field.key)] = ToJson(field.value);
        return object;
    }
    case element_type::INT64: return std::int64_t(value.get_int64());
    case element_type::UINT64: return std::uint64_t(value.get_uint64());
    case element_type::DOUBLE: return double(value.get_double());
    case element_type::STRING: return std::string(std::string_view(value.get_string()));
    case element_type::BOOL: return bool(value.get_bool());
    case element_type::NULL_VALUE: return nullptr;
    }
    throw std::runtime_error("unknown JSON value type");
}

simdjson::dom::array Features(simdjson::dom::parser& parser, const simdjson::padded_string& text)
{
    simdjson::dom::object root;
    if (parser.parse(text).get(root)) throw std::runtime_error("the root is not a JSON object");
    simdjson::dom::array features;
    if (root["features"].get(features)) throw std::runtime_error("no \"features\" array");
    return features;
}

// The first of the names that the object holds as a string.
bool FindString(simdjson::dom::object object, std::initializer_list<const char*> names, std::string_view& out)
{
    for (const char* name : names)
        if (!object[name].get(out)) return true;
    return false;
}

bool FindNumber(simdjson::dom::object object, std::initializer_list<const char*> names, element& out)
{
    for (const char* name : names) {
        element value;
        if (object[name].get(value)) continue;
        if (value.is_number()) {
            out = value;
            return true;
        }
    }
    return false;
}

// ISO 3166-1 alpha-2: two letters A to Z.
bool IsCode(std::string_view value)
{
    return value.size() == 2 && std::all_of(value.begin(), value.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

using CodesByName = std::unordered_map<std::string, std::string>;

// The regions of the catalogue that name exactly one country code; where two
// regions share a name, the first in the file.
CodesByName ReadCatalogueCodes(const simdjson::padded_string& text)
{
    simdjson::dom::parser parser;
    CodesByName codes;
    for (element feature : Features(parser, text)) {
        std::string_view name;
        simdjson::dom::array list;
        if (feature["properties"]["name"].get(name) || feature["properties"]["iso3166-1:alpha2"].get(list) ||
            list.size() != 1) {
            continue;
        }
        std::string_view code;
        if (!list.at(0).get(code) && IsCode(code)) codes.emplace(std::string(name), std::string(code));
    }
    return codes;
}

// The country's code, or none where no source has one. Some releases give a
// few countries "-99" in ISO_A2 (France, Norway) and have no ISO_A2_EH.
std::optional<std::string> CountryCode(simdjson::dom::object properties, std::string_view name,
                                       const CodesByName& catalogue)
{
    std::string_view eh;
    if (!properties["ISO_A2_EH"].get(eh) && !eh.empty()) return std::string(eh);
    std::string_view iso;
    const bool hasIso = !properties["ISO_A2"].get(iso);
    if (hasIso && IsCode(iso)) return std::string(iso);
    std::string_view worldBank;
    if (!properties["WB_A2"].get(worldBank) && IsCode(worldBank)) return std::string(worldBank);
    if (const auto found = catalogue.find(std::string(name)); found != catalogue.end()) return found->second;
    if (hasIso) return std::string(iso);
    return std::nullopt;
}

Json MakeCountries(const simdjson::padded_string& text, const CodesByName& catalogue)
{
    simdjson::dom::parser parser;
    Json features = Json::array();
    for (element feature : Features(parser, text)) {
        simdjson::dom::object properties;
        if (feature["properties"].get(properties)) throw std::runtime_error("a feature without \"properties\"");
        Json kept = Json::object();
        std::string_view name;
        if (!properties["NAME"].get(name)) kept["NAME"] = std::string(name);
        if (auto code = CountryCode(properties, name, catalogue)) kept["ISO_A2"] = std::move(*code);
        if (std::string_view continent; !properties["CONTINENT"].get(continent)) {
            kept["CONTINENT"] = std::string(continent);
        }
        Json out = {{"type", "Feature"}, {"properties", std::move(kept)}};
        element geometry;
        if (!feature["geometry"].get(geometry)) out["geometry"] = ToJson(geometry);
        features.push_back(std::move(out));
    }
    return Json{{"type", "FeatureCollection"}, {"features", std::move(features)}};
}

struct PlaceEntry {
    std::string Name;
    double Lon;
    double Lat;
    Json Rank;
    double RankValue;
};

Json MakePlaces(const simdjson::padded_string& text, std::size_t& skipped)
{
    simdjson::dom::parser parser;
    std::vector<PlaceEntry> places;
    skipped = 0;
    for (element feature : Features(parser, text)) {
        simdjson::dom::object properties;
        std::string_view name;
        element rank;
        simdjson::dom::array position;
        double lon = 0;
        double lat = 0;
        if (feature["properties"].get(properties) || !FindString(properties, {"name", "NAME"}, name) ||
            !FindNumber(properties, {"scalerank", "SCALERANK"}, rank) ||
            feature["geometry"]["coordinates"].get(position) || position.at(0).get(lon) ||
            position.at(1).get(lat) || !std::isfinite(lon) || !std::isfinite(lat)) {
            ++skipped;
            continue;
        }
        double rankValue = 0;
        if (rank.get(rankValue)) throw std::runtime_error("a scale rank that is not a number");
        // Integral ranks stay integers in the output.
        Json rankJson = std::floor(rankValue) == rankValue && std::abs(rankValue) < 1e9
                            ? Json(static_cast<std::int64_t>(rankValue))
                            : Json(rankValue);
        places.push_back({std::string(name), lon, lat, std::move(rankJson), rankValue});
    }
    std::stable_sort(places.begin(), places.end(),
                     [](const PlaceEntry& a, const PlaceEntry& b) { return a.RankValue > b.RankValue; });
    Json out = Json::array();
    for (PlaceEntry& place : places) out.push_back(Json{place.Name, place.Lon, place.Lat, std::move(place.Rank)});
    return out;
}

void WriteFile(const std::filesystem::path& path, const Json& document)
{
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) throw std::runtime_error("cannot write " + temporary.string());
        file << document.dump(-1, ' ', false, Json::error_handler_t::strict);
        file.close();
        if (!file) throw std::runtime_error("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, path);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view kind = argc >= 2 ? argv[1] : "";
    if (!((kind == "countries" && (argc == 4 || argc == 5)) || (kind == "places" && argc == 4))) {
        std::fprintf(stderr, "usage: kelvane-make-naturalearth countries <source.geojson> <output> [<catalogue.json>]\n"
                             "       kelvane-make-naturalearth places <source.geojson> <output>\n");
        return 2;
    }
    const char* source = argv[2];
    try {
        simdjson::padded_string text;
        if (simdjson::padded_string::load(argv[2]).get(text)) throw std::runtime_error(std::string("cannot read ") + argv[2]);
        if (kind == "countries") {
            CodesByName catalogue;
            if (argc == 5) {
                source = argv[4];
                simdjson::padded_string catalogueText;
                if (simdjson::padded_string::load(argv[4]).get(catalogueText)) {
                    throw std::runtime_error(std::string("cannot read ") + argv[4]);
                }
                catalogue = ReadCatalogueCodes(catalogueText);
                source = argv[2];
            }
            const Json countries = MakeCountries(text, catalogue);
            WriteFile(argv[3], countries);
            std::printf("%s: %zu features\n", argv[3], countries["features"].size());
        } else {
            std::size_t skipped = 0;
            const Json places = MakePlaces(text, skipped);
            WriteFile(argv[3], places);
            std::printf("%s: %zu places (%zu features without a name, point or scale rank left out)\n", argv[3],
                        places.size(), skipped);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvane-make-naturalearth: %s: %s\n", source, e.what());
        return 1;
    }
    return 0;
}
