#pragma once

#include "download/GeofabrikIndex.h"

#include <memory>
#include <string>

namespace Kelvane::Testing {

// A small catalogue: europe > europe/germany > europe/germany/bayern and
// europe/germany/berlin; asia > asia/japan-x; north-america > us > us/new-york.
inline std::unique_ptr<Download::GeofabrikIndex> MakeTestCatalog()
{
    auto catalog = std::make_unique<Download::GeofabrikIndex>();
    const auto feature = [](const char* id, const char* name, const char* parent) {
        std::string text = std::string("{\"type\":\"Feature\",\"properties\":{\"id\":\"") + id;
        text += std::string("\",\"name\":\"") + name + "\"";
        if (parent) text += std::string(",\"parent\":\"") + parent + "\"";
        text += std::string(",\"urls\":{\"pbf\":\"https://example.invalid/") + id + ".osm.pbf\"}}}";
        return text;
    };
    const std::string index = "{\"type\":\"FeatureCollection\",\"features\":[" + feature("europe", "Europe", nullptr) +
                              "," + feature("europe/germany", "Germany", "europe") + "," +
                              feature("europe/germany/bayern", "Bayern", "europe/germany") + "," +
                              feature("europe/germany/berlin", "Berlin", "europe/germany") + "," +
                              feature("asia", "Asia", nullptr) + "," + feature("asia/japan-x", "Japan X", "asia") +
                              "," + feature("north-america", "North America", nullptr) + "," +
                              feature("us", "United States", "north-america") + "," +
                              feature("us/new-york", "New York", "us") + "]}";
    catalog->ParseIndex(index);
    return catalog;
}

} // namespace Kelvane::Testing
