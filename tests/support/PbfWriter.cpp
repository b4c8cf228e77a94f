#include "support/PbfWriter.h"

#include "support/ProtoWriter.h"

#include <fstream>
#include <libdeflate.h>
#include <memory>
#include <stdexcept>

namespace Kelvane::Testing {

std::string PbfWriter::Zlib(std::string_view payload)
{
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(6), libdeflate_free_compressor);
    if (!compressor) throw std::bad_alloc();
    std::string out(libdeflate_zlib_compress_bound(compressor.get(), payload.size()), '\0');
    const std::size_t size =
        libdeflate_zlib_compress(compressor.get(), payload.data(), payload.size(), out.data(), out.size());
    out.resize(size);
    return out;
}

std::string PbfWriter::ZlibBlob(std::string_view payload)
{
    ProtoWriter blob;
    blob.Varint(2, payload.size()).Bytes(3, Zlib(payload));
    return blob.Data();
}

PbfWriter& PbfWriter::Block(std::string_view type, std::string_view payload, Compression compression)
{
    if (compression == Compression::Zlib) return BlockWithBlob(type, ZlibBlob(payload));
    ProtoWriter blob;
    blob.Bytes(1, payload);
    return BlockWithBlob(type, blob.Data());
}

PbfWriter& PbfWriter::BlockWithBlob(std::string_view type, std::string_view blob)
{
    ProtoWriter header;
    header.Bytes(1, type).Varint(3, blob.size());
    return BlockWithHeader(header.Data(), blob);
}

PbfWriter& PbfWriter::BlockWithHeader(std::string_view header, std::string_view blob)
{
    const auto length = static_cast<std::uint32_t>(header.size());
    _bytes.push_back(static_cast<char>(length >> 24));
    _bytes.push_back(static_cast<char>(length >> 16));
    _bytes.push_back(static_cast<char>(length >> 8));
    _bytes.push_back(static_cast<char>(length));
    _bytes.append(header);
    _bytes.append(blob);
    return *this;
}

void PbfWriter::WriteTo(const std::filesystem::path& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(_bytes.data(), static_cast<std::streamsize>(_bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

} // namespace Kelvane::Testing
