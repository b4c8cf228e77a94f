#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Kelvane::Platform {

// Map and region ids come from a downloaded catalogue and may hold "/" or
// anything else; this turns them into single, safe file names and back.
// Every byte outside A-Z a-z 0-9 . _ - becomes %XX (upper-case hex), and so
// does a leading ".", so that no id names a hidden file, "." or "..".
// An id maps to exactly one name: decoding accepts only names that Encode
// would write.
class IdFileName {
public:
    // "us/alaska" -> "us%2Falaska"; append the extension yourself. Throws
    // std::invalid_argument for an empty id.
    static std::string Encode(std::string_view id);

    // The (non-empty) id whose encoding is name; absent for any other name.
    static std::optional<std::string> Decode(std::string_view name);

    // The id of fileName when it ends with suffix (e.g. ".osm.db") and the
    // part before the suffix is an encoded id; absent otherwise.
    static std::optional<std::string> Decode(std::string_view fileName, std::string_view suffix);
};

} // namespace Kelvane::Platform
