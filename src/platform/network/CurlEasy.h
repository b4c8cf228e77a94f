#pragma once

#include <curl/curl.h>

namespace Kelvane::Platform::Detail {

// Owns one curl easy handle. Movable, not copyable.
class CurlEasy {
public:
    // Throws std::runtime_error when curl cannot make a handle.
    CurlEasy();
    CurlEasy(CurlEasy&& other) noexcept;
    CurlEasy& operator=(CurlEasy&& other) noexcept;
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;
    ~CurlEasy();

    CURL* Get() const noexcept { return _handle; }

private:
    CURL* _handle = nullptr;
};

} // namespace Kelvane::Platform::Detail
