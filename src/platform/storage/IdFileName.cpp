#include "platform/storage/IdFileName.h"

#include <stdexcept>

namespace Kelvane::Platform {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

bool IsKept(char c, bool first) noexcept
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    if (c == '_' || c == '-') return true;
    return c == '.' && !first;
}

int HexValue(char c) noexcept
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string IdFileName::Encode(std::string_view id)
{
    // An empty id would name a hidden file made of the extension alone.
    if (id.empty()) throw std::invalid_argument("An id must not be empty.");
    std::string name;
    name.reserve(id.size());
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        if (IsKept(c, i == 0)) {
            name += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            name += '%';
            name += HexDigits[byte >> 4];
            name += HexDigits[byte & 0xF];
        }
    }
    return name;
}

std::optional<std::string> IdFileName::Decode(std::string_view name)
{
    if (name.empty()) return std::nullopt;
    std::string id;
    id.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c != '%') {
            if (!IsKept(c, i == 0)) return std::nullopt;
            id += c;
            continue;
        }
        if (name.size() - i < 3) return std::nullopt;
        const int high = HexValue(name[i + 1]);
        const int low = HexValue(name[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        const char byte = static_cast<char>(high * 16 + low);
        // An escaped byte that Encode would have kept means another name for the same id.
        if (IsKept(byte, i == 0)) return std::nullopt;
        id += byte;
        i += 2;
    }
    return id;
}

std::optional<std::string> IdFileName::Decode(std::string_view fileName, std::string_view suffix)
{
    if (fileName.size() < suffix.size() || fileName.substr(fileName.size() - suffix.size()) != suffix) {
        return std::nullopt;
    }
    return Decode(fileName.substr(0, fileName.size() - suffix.size()));
}

} // namespace Kelvane::Platform
