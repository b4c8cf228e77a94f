#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvane::Testing {

// A feature of a provider index; properties is the inside of its
// "properties" object, geometry the whole "geometry" value when given.
inline std::string Feature(std::string_view properties, std::optional<std::string_view> geometry = std::nullopt)
{
    std::string feature = R"({"type":"Feature","properties":{)" + std::string(properties) + "}";
    if (geometry) feature += R"(,"geometry":)" + std::string(*geometry);
    return feature + "}";
}

// A region feature with an extract address; parent "" for none.
inline std::string Region(std::string_view id, std::string_view name, std::string_view parent = "")
{
    std::string properties = R"("id":")" + std::string(id) + R"(","name":")" + std::string(name) + '"';
    if (!parent.empty()) properties += R"(,"parent":")" + std::string(parent) + '"';
    properties += R"(,"urls":{"pbf":"https://example.org/)" + std::string(id) + R"(-latest.osm.pbf"})";
    return Feature(properties);
}

inline std::string Index(std::initializer_list<std::string> features)
{
    std::string index = R"({"type":"FeatureCollection","features":[)";
    bool first = true;
    for (const std::string& feature : features) {
        if (!first) index += ',';
        index += feature;
        first = false;
    }
    return index + "]}";
}

} // namespace Kelvane::Testing
