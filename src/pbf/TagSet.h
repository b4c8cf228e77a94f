#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>

namespace Kelvane::Pbf {

// Equal tag strings. The length and the first character, compared first,
// tell most tags apart without a call to compare the rest: the renderer
// looks up every way's value this way.
constexpr bool SameTag(std::string_view a, std::string_view b) noexcept
{
    return a.size() == b.size() && (a.empty() || (a.front() == b.front() && a == b));
}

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

// The Value of each entry of a table that keep accepts, in table order.
template <const auto& Table, auto Keep>
constexpr auto TagSetOf()
{
    constexpr auto count = static_cast<std::size_t>(std::count_if(std::begin(Table), std::end(Table), Keep));
    std::array<std::string_view, count> members{};
    std::size_t next = 0;
    for (const auto& entry : Table)
        if (Keep(entry)) members[next++] = entry.Value;
    return TagSet<count>(members);
}

// The entry of a table whose Value is value, or nullptr.
template <class Entry, std::size_t N>
constexpr const Entry* FindTag(const Entry (&table)[N], std::string_view value) noexcept
{
    for (const Entry& entry : table)
        if (SameTag(entry.Value, value)) return &entry;
    return nullptr;
}

} // namespace Kelvane::Pbf
