#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace Kelvane::Platform {

// A request that failed: no connection, a transfer cut short, a time-out, a
// refused protocol, or (from HttpClient::GetStringAsync) a failure status.
class HttpRequestException : public std::runtime_error {
public:
    explicit HttpRequestException(const std::string& message, std::optional<int> statusCode = std::nullopt)
        : std::runtime_error(message), _statusCode(statusCode)
    {
    }

    // The status of a response that arrived with a failure status; absent
    // when no response arrived.
    std::optional<int> StatusCode() const noexcept { return _statusCode; }

private:
    std::optional<int> _statusCode;
};

} // namespace Kelvane::Platform
