#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kelvane {

// A map from string to string with ordinal keys, iterated in the order the
// keys were first added; setting an existing key keeps its place. Small: map
// names and the regions' maps.
class OrderedStringMap {
public:
    using Entry = std::pair<std::string, std::string>;
    using const_iterator = std::vector<Entry>::const_iterator;

    // Adds the key at the end, or replaces its value where it stands.
    void Set(std::string_view key, std::string value);
    // Null when absent; valid until the map changes.
    const std::string* Find(std::string_view key) const noexcept;
    bool Contains(std::string_view key) const noexcept { return Find(key) != nullptr; }
    // False when it was not there.
    bool Remove(std::string_view key);

    std::size_t Count() const noexcept { return _entries.size(); }
    bool Empty() const noexcept { return _entries.empty(); }
    const_iterator begin() const noexcept { return _entries.begin(); }
    const_iterator end() const noexcept { return _entries.end(); }

    bool operator==(const OrderedStringMap&) const = default;

private:
    std::vector<Entry> _entries;
};

} // namespace Kelvane
