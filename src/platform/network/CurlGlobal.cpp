#include "platform/network/CurlGlobal.h"

#include <curl/curl.h>

#include <mutex>
#include <stdexcept>

namespace Kelvane::Platform::Detail {

void CurlGlobal::EnsureInitialized()
{
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (result != CURLE_OK) throw std::runtime_error(curl_easy_strerror(result));
}

} // namespace Kelvane::Platform::Detail
