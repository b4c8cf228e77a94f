#pragma once

#include <simdjson.h>

#include <optional>
#include <string_view>

namespace Kelvane::Download::Detail {

// The member's value, or none when the object has no such member.
inline std::optional<simdjson::dom::element> FindMember(simdjson::dom::object object, std::string_view key)
{
    simdjson::dom::element value;
    if (object.at_key(key).get(value) != simdjson::SUCCESS) return std::nullopt;
    return value;
}

// A string member; the fallback when it is missing. A member of another type
// throws simdjson::simdjson_error.
inline std::string_view StringMember(simdjson::dom::object object, std::string_view key, std::string_view fallback)
{
    const std::optional<simdjson::dom::element> value = FindMember(object, key);
    if (!value) return fallback;
    return value->get_string().value();
}

} // namespace Kelvane::Download::Detail
