#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

struct libdeflate_decompressor;

namespace Kelvane::Pbf {

// Inflates zlib streams of known maximum size in one call.
class Inflater {
public:
    Inflater();
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates the zlib stream `input` into `output` and returns the number of
    // bytes written. The two-byte header is not examined; the Adler-32 trailer
    // must match. Throws InflateException on corrupt data, on a missing or
    // wrong trailer, and when the data does not fit into output.
    std::size_t InflateZlib(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

private:
    struct Deleter {
        void operator()(libdeflate_decompressor* decompressor) const noexcept;
    };
    std::unique_ptr<libdeflate_decompressor, Deleter> _decompressor;
};

} // namespace Kelvane::Pbf
