#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace Kelvane::Pbf {

// A fixed set of tag strings, compared ordinally and case-sensitively.
template <std::size_t N>
class TagSet {
public:
    constexpr explicit TagSet(const std::array<std::string_view, N>& members) : _members(members) {}

    constexpr bool Contains(std::string_view value) const noexcept
    {
        return std::find(_members.begin(), _members.end(), value) != _members.end();
    }
    constexpr std::size_t Count() const noexcept { return N; }
    constexpr const std::array<std::string_view, N>& Members() const noexcept { return _members; }

private:
    std::array<std::string_view, N> _members;
};

} // namespace Kelvane::Pbf
