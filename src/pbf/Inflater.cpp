#include "pbf/Inflater.h"

#include "pbf/InflateException.h"

#include <libdeflate.h>
#include <new>

namespace Kelvane::Pbf {

void Inflater::Deleter::operator()(libdeflate_decompressor* decompressor) const noexcept
{
    libdeflate_free_decompressor(decompressor);
}

Inflater::Inflater() : _decompressor(libdeflate_alloc_decompressor())
{
    if (!_decompressor) throw std::bad_alloc();
}

Inflater::~Inflater() = default;

std::size_t Inflater::InflateZlib(std::span<const std::uint8_t> input, std::span<std::uint8_t> output)
{
    constexpr std::size_t headerSize = 2;
    constexpr std::size_t trailerSize = 4;
    if (input.size() < headerSize) throw InflateException("Corrupt deflate data");
    const auto deflate = input.subspan(headerSize);
    std::size_t consumed = 0;
    std::size_t produced = 0;
    const libdeflate_result result = libdeflate_deflate_decompress_ex(
        _decompressor.get(), deflate.data(), deflate.size(), output.data(), output.size(), &consumed, &produced);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE) throw InflateException("Inflated data exceeds the blob's raw_size");
    if (result != LIBDEFLATE_SUCCESS) throw InflateException("Corrupt deflate data");
    if (deflate.size() - consumed < trailerSize) throw InflateException("Missing Adler-32 checksum");
    const std::uint8_t* t = deflate.data() + consumed;
    const std::uint32_t expected = static_cast<std::uint32_t>(t[0]) << 24 | static_cast<std::uint32_t>(t[1]) << 16 |
                                   static_cast<std::uint32_t>(t[2]) << 8 | static_cast<std::uint32_t>(t[3]);
    if (libdeflate_adler32(1, output.data(), produced) != expected) throw InflateException("Adler-32 checksum mismatch");
    return produced;
}

} // namespace Kelvane::Pbf
