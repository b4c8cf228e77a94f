#include "platform/network/CurlEasy.h"

#include "platform/network/CurlGlobal.h"

#include <stdexcept>
#include <utility>

namespace Kelvane::Platform::Detail {

CurlEasy::CurlEasy()
{
    CurlGlobal::EnsureInitialized();
    _handle = curl_easy_init();
    if (_handle == nullptr) throw std::runtime_error("curl_easy_init failed.");
}

CurlEasy::CurlEasy(CurlEasy&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}

CurlEasy& CurlEasy::operator=(CurlEasy&& other) noexcept
{
    if (this != &other) {
        if (_handle != nullptr) curl_easy_cleanup(_handle);
        _handle = std::exchange(other._handle, nullptr);
    }
    return *this;
}

CurlEasy::~CurlEasy()
{
    if (_handle != nullptr) curl_easy_cleanup(_handle);
}

} // namespace Kelvane::Platform::Detail
