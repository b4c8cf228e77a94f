#pragma once

#include <string>
#include <string_view>

namespace Kelvane::Platform::Utf8 {

// True when bytes are well-formed UTF-8 (no overlongs, surrogates or values
// above U+10FFFF).
bool IsValid(std::string_view bytes) noexcept;

// Decodes bytes as UTF-8, replacing each maximal invalid subsequence with
// U+FFFD, the way a standard decoder does.
std::string Repair(std::string_view bytes);

} // namespace Kelvane::Platform::Utf8
