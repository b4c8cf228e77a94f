#pragma once

#include <stdexcept>
#include <string>

namespace Kelvane::Download {

// A download the server refused with a status outside 200 to 299.
class HttpStatusException : public std::runtime_error {
public:
    explicit HttpStatusException(int statusCode)
        : std::runtime_error("HTTP " + std::to_string(statusCode)), _statusCode(statusCode)
    {
    }

    int StatusCode() const noexcept { return _statusCode; }

private:
    int _statusCode;
};

} // namespace Kelvane::Download
