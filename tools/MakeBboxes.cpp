// kelvane-make-bboxes <index-v1.json> <output.json>
//
// Builds the packaged bounding-box asset of the region catalogue from the
// extract provider's index with outlines: one member per region id, in file
// order, whose value is [min longitude, min latitude, max longitude, max
// latitude] over every position of the region's Polygon or MultiPolygon
// (holes included; they lie inside anyway). Regions without such an outline
// are left out. A malformed index fails the run rather than packaging a
// partial asset; the output is written beside its final name and renamed
// into place, so an interrupted run never leaves a cut file behind.
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

struct Box {
    double MinLon = std::numeric_limits<double>::infinity();
    double MinLat = std::numeric_limits<double>::infinity();
    double MaxLon = -std::numeric_limits<double>::infinity();
    double MaxLat = -std::numeric_limits<double>::infinity();
    bool Empty = true;

    void Add(double lon, double lat)
    {
        MinLon = std::min(MinLon, lon);
        MinLat = std::min(MinLat, lat);
        MaxLon = std::max(MaxLon, lon);
        MaxLat = std::max(MaxLat, lat);
        Empty = false;
    }
};

void AddPolygon(simdjson::dom::array polygon, Box& box)
{
    for (const simdjson::dom::element ring : polygon) {
        for (const simdjson::dom::element position : ring.get_array()) {
            const simdjson::dom::array pair = position.get_array();
            box.Add(pair.at(0).get_double(), pair.at(1).get_double());
        }
    }
}

nlohmann::ordered_json Boxes(const simdjson::padded_string& text)
{
    nlohmann::ordered_json boxes = nlohmann::ordered_json::object();
    simdjson::dom::parser parser;
    const simdjson::dom::object root = parser.parse(text).get_object();
    for (const simdjson::dom::element feature : root["features"].get_array()) {
        const simdjson::dom::object object = feature.get_object();
        std::string_view id;
        if (object["properties"]["id"].get(id) != simdjson::SUCCESS || id.empty()) continue;
        simdjson::dom::object geometry;
        if (object["geometry"].get(geometry) != simdjson::SUCCESS) continue;
        std::string_view type;
        if (geometry["type"].get(type) != simdjson::SUCCESS) continue;
        Box box;
        if (type == "Polygon") {
            AddPolygon(geometry["coordinates"].get_array(), box);
        } else if (type == "MultiPolygon") {
            for (const simdjson::dom::element polygon : geometry["coordinates"].get_array()) {
                AddPolygon(polygon.get_array(), box);
            }
        }
        if (box.Empty) continue;
        boxes[std::string(id)] = {box.MinLon, box.MinLat, box.MaxLon, box.MaxLat};
    }
    return boxes;
}

void WriteReplacing(const std::filesystem::path& output, const std::string& text)
{
    std::filesystem::path side = output;
    side += ".part";
    {
        std::ofstream file(side, std::ios::binary | std::ios::trunc);
        file << text;
        file.close();
        if (!file) throw std::runtime_error("cannot write " + side.string());
    }
    std::filesystem::rename(side, output);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <index-v1.json> <output.json>\n", argv[0]);
        return 2;
    }
    try {
        const simdjson::padded_string text = simdjson::padded_string::load(argv[1]);
        const nlohmann::ordered_json boxes = Boxes(text);
        if (boxes.empty()) throw std::runtime_error("no region with an outline");
        const std::filesystem::path output = argv[2];
        if (output.has_parent_path()) std::filesystem::create_directories(output.parent_path());
        WriteReplacing(output, boxes.dump() + "\n");
        std::printf("%zu bounding boxes written to %s\n", boxes.size(), argv[2]);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kelvane-make-bboxes: %s: %s\n", argv[1], error.what());
        return 1;
    }
}
