#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvane {

// A set of strings compared ordinally (byte for byte), iterated in the order
// the strings were first added. Small: the installed regions.
class OrderedStringSet {
public:
    using const_iterator = std::vector<std::string>::const_iterator;

    // False when it was there already.
    bool Add(std::string value);
    bool Contains(std::string_view value) const noexcept;
    // False when it was not there.
    bool Remove(std::string_view value);
    void Clear() noexcept { _items.clear(); }

    std::size_t Count() const noexcept { return _items.size(); }
    bool Empty() const noexcept { return _items.empty(); }
    const_iterator begin() const noexcept { return _items.begin(); }
    const_iterator end() const noexcept { return _items.end(); }

    bool operator==(const OrderedStringSet&) const = default;

private:
    std::vector<std::string> _items;
};

} // namespace Kelvane
