#include "app/OrderedStringSet.h"

#include <algorithm>

namespace Kelvane {

bool OrderedStringSet::Add(std::string value)
{
    if (Contains(value)) return false;
    _items.push_back(std::move(value));
    return true;
}

bool OrderedStringSet::Contains(std::string_view value) const noexcept
{
    return std::find(_items.begin(), _items.end(), value) != _items.end();
}

bool OrderedStringSet::Remove(std::string_view value)
{
    const auto found = std::find(_items.begin(), _items.end(), value);
    if (found == _items.end()) return false;
    _items.erase(found);
    return true;
}

} // namespace Kelvane
