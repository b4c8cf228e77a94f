#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Kelvane::Testing {

// Writes an OSM PBF file block by block; test fixtures only.
class PbfWriter {
public:
    enum class Compression { Raw, Zlib };

    // A file block whose Blob holds payload, raw or zlib-compressed.
    PbfWriter& Block(std::string_view type, std::string_view payload, Compression compression = Compression::Zlib);
    // A file block with a Blob message written by the caller.
    PbfWriter& BlockWithBlob(std::string_view type, std::string_view blob);
    // A file block with a BlobHeader written by the caller, followed by blob.
    PbfWriter& BlockWithHeader(std::string_view header, std::string_view blob);
    PbfWriter& Header() { return Block("OSMHeader", "", Compression::Raw); }
    PbfWriter& Data(std::string_view primitiveBlock, Compression compression = Compression::Zlib)
    {
        return Block("OSMData", primitiveBlock, compression);
    }

    const std::string& Bytes() const noexcept { return _bytes; }
    void WriteTo(const std::filesystem::path& path) const;

    // A zlib stream (header, deflate data, Adler-32 trailer) of payload.
    static std::string Zlib(std::string_view payload);
    // A Blob message carrying payload compressed with zlib.
    static std::string ZlibBlob(std::string_view payload);

private:
    std::string _bytes;
};

} // namespace Kelvane::Testing
