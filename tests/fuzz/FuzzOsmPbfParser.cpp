// Parses arbitrary bytes as an extract. Only the parser's documented errors
// are expected; anything else (a crash, a leak, an allocation beyond the
// format's limits) is a finding.
#include "pbf/InflateException.h"
#include "pbf/OsmPbfParser.h"
#include "pbf/PbfFormatException.h"
#include "platform/io/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Kelvane;
    Pbf::OsmPbfParser parser;
    std::uint64_t checksum = 0;
    parser.NodeParsed += [&](std::int64_t id, double, double) { checksum += static_cast<std::uint64_t>(id); };
    parser.WayParsed += [&](std::int64_t, Pbf::OsmElementType, std::string_view subtype,
                            std::span<const std::int64_t> refs) { checksum += subtype.size() + refs.size(); };
    parser.PoiParsed += [&](std::int64_t, std::string_view key, std::string_view value,
                            std::optional<std::string_view> name, double, double) {
        checksum += key.size() + value.size() + (name ? name->size() : 0);
    };
    parser.PlaceParsed += [&](std::int64_t, std::string_view type, std::string_view name, double, double) {
        checksum += type.size() + name.size();
    };
    Platform::MemoryStream stream(std::span<const std::uint8_t>(data, size));
    try {
        parser.Parse(stream, static_cast<std::int64_t>(size), {});
    } catch (const Pbf::PbfFormatException&) {
    } catch (const Pbf::InflateException&) {
    } catch (const std::out_of_range&) {
    }
    return checksum == 0xFFFFFFFFFFFFFFFFull ? 1 : 0;
}
