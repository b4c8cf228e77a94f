#include "platform/text/Utf8.h"

#include <cstdint>

namespace Kelvane::Platform::Utf8 {
namespace {

// Length of the well-formed sequence at bytes[i], or 0 with `consumed` set to
// the length of the maximal invalid subpart to replace.
std::size_t SequenceAt(std::string_view bytes, std::size_t i, std::size_t& consumed) noexcept
{
    const auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
    const std::uint8_t lead = at(i);
    consumed = 1;
    if (lead < 0x80) return 1;
    std::size_t length;
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= bytes.size()) return 0;
        const std::uint8_t b = at(i + k);
        const std::uint8_t lo = k == 1 ? low : 0x80;
        const std::uint8_t hi = k == 1 ? high : 0xBF;
        if (b < lo || b > hi) return 0;
        consumed = k + 1;
    }
    return length;
}

} // namespace

bool IsValid(std::string_view bytes) noexcept
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<std::uint8_t>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t consumed;
        const std::size_t length = SequenceAt(bytes, i, consumed);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string Repair(std::string_view bytes)
{
    std::string result;
    result.reserve(bytes.size() + 8);
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t consumed;
        const std::size_t length = SequenceAt(bytes, i, consumed);
        if (length == 0) {
            result += "\xEF\xBF\xBD";
            i += consumed;
        } else {
            result.append(bytes.substr(i, length));
            i += length;
        }
    }
    return result;
}

} // namespace Kelvane::Platform::Utf8
