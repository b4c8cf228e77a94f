#include "app/OrderedStringMap.h"

#include <algorithm>

namespace Kelvane {

namespace {

template <class Entries>
auto FindEntry(Entries& entries, std::string_view key) noexcept
{
    return std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == key; });
}

} // namespace

void OrderedStringMap::Set(std::string_view key, std::string value)
{
    const auto found = FindEntry(_entries, key);
    if (found != _entries.end()) {
        found->second = std::move(value);
    } else {
        _entries.emplace_back(std::string(key), std::move(value));
    }
}

const std::string* OrderedStringMap::Find(std::string_view key) const noexcept
{
    const auto found = FindEntry(_entries, key);
    return found != _entries.end() ? &found->second : nullptr;
}

bool OrderedStringMap::Remove(std::string_view key)
{
    const auto found = FindEntry(_entries, key);
    if (found == _entries.end()) return false;
    _entries.erase(found);
    return true;
}

} // namespace Kelvane
