#pragma once

#include "pbf/OsmPbfParser.h"
#include "platform/io/MemoryStream.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace Kelvane::Testing {

// Subscribes to the parser's events it is asked for and records each one as
// a line of text, so that tests compare whole sequences.
struct ParserRecorder {
    enum Events { Nodes = 1, Ways = 2, Pois = 4, Places = 8, Progress = 16, All = 31 };

    explicit ParserRecorder(Pbf::OsmPbfParser& parser, int events = All)
    {
        if (events & Nodes)
            parser.NodeParsed += [this](std::int64_t id, double lat, double lon) {
                Lines.push_back("node " + std::to_string(id) + " " + Coordinate(lat) + " " + Coordinate(lon));
            };
        if (events & Ways)
            parser.WayParsed += [this](std::int64_t id, Pbf::OsmElementType type, std::string_view subtype,
                                       std::span<const std::int64_t> refs) {
                std::string line = "way " + std::to_string(id) + " " + std::to_string(static_cast<int>(type)) + " " +
                                   Visible(subtype) + " [";
                for (std::size_t i = 0; i < refs.size(); ++i) line += (i ? "," : "") + std::to_string(refs[i]);
                Lines.push_back(line + "]");
            };
        if (events & Pois)
            parser.PoiParsed += [this](std::int64_t id, std::string_view key, std::string_view value,
                                       std::optional<std::string_view> name, double, double) {
                Lines.push_back("poi " + std::to_string(id) + " " + std::string(key) + "=" + std::string(value) +
                                " name=" + (name ? "'" + std::string(*name) + "'" : std::string("absent")));
            };
        if (events & Places)
            parser.PlaceParsed += [this](std::int64_t id, std::string_view type, std::string_view name, double,
                                         double) {
                Lines.push_back("place " + std::to_string(id) + " " + std::string(type) + " " + std::string(name));
            };
        if (events & Progress)
            parser.Progress += [this](std::int64_t position, std::int64_t total) {
                Lines.push_back("progress " + std::to_string(position) + "/" + std::to_string(total));
            };
    }

    static std::string Coordinate(double value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.7f", value);
        return text;
    }
    // The building separator shown as '|'.
    static std::string Visible(std::string_view subtype)
    {
        std::string s(subtype);
        for (char& c : s)
            if (c == Pbf::OsmPbfParser::BuildingSubtypeSeparator) c = '|';
        return s;
    }

    std::vector<std::string> Lines;
};

// Parses bytes as a whole extract.
inline void ParseBytes(Pbf::OsmPbfParser& parser, const std::string& bytes,
                       const Platform::CancellationToken& token = {})
{
    std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    Platform::MemoryStream stream(view);
    parser.Parse(stream, static_cast<std::int64_t>(bytes.size()), token);
}

} // namespace Kelvane::Testing
