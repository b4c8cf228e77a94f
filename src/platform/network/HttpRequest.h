#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Kelvane::Platform {

// A GET request. Only http and https addresses are fetched, and a redirect
// never leaves https once a request started there.
struct HttpRequest {
    std::string Url;
    // Sends "Range: bytes=<RangeFrom>-" when set.
    std::optional<std::int64_t> RangeFrom;
};

} // namespace Kelvane::Platform
