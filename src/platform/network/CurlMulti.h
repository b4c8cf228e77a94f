#pragma once

#include <curl/curl.h>

namespace Kelvane::Platform::Detail {

// Owns one curl multi handle. Movable, not copyable. Easy handles added to it
// must be removed before it goes.
class CurlMulti {
public:
    // Throws std::runtime_error when curl cannot make a handle.
    CurlMulti();
    CurlMulti(CurlMulti&& other) noexcept;
    CurlMulti& operator=(CurlMulti&& other) noexcept;
    CurlMulti(const CurlMulti&) = delete;
    CurlMulti& operator=(const CurlMulti&) = delete;
    ~CurlMulti();

    CURLM* Get() const noexcept { return _handle; }

private:
    CURLM* _handle = nullptr;
};

} // namespace Kelvane::Platform::Detail
