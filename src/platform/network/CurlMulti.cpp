#include "platform/network/CurlMulti.h"

#include "platform/network/CurlGlobal.h"

#include <stdexcept>
#include <utility>

namespace Kelvane::Platform::Detail {

CurlMulti::CurlMulti()
{
    CurlGlobal::EnsureInitialized();
    _handle = curl_multi_init();
    if (_handle == nullptr) throw std::runtime_error("curl_multi_init failed.");
}

CurlMulti::CurlMulti(CurlMulti&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}

CurlMulti& CurlMulti::operator=(CurlMulti&& other) noexcept
{
    if (this != &other) {
        if (_handle != nullptr) curl_multi_cleanup(_handle);
        _handle = std::exchange(other._handle, nullptr);
    }
    return *this;
}

CurlMulti::~CurlMulti()
{
    if (_handle != nullptr) curl_multi_cleanup(_handle);
}

} // namespace Kelvane::Platform::Detail
