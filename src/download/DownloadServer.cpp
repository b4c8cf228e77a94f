#include "download/DownloadServer.h"

namespace Kelvane::Download {

std::string DownloadServer::Address(const DownloadServerSetting& setting)
{
    if (setting) {
        if (std::optional<std::string> value = setting(); value && !value->empty()) return std::move(*value);
    }
    return std::string(DefaultAddress);
}

std::string DownloadServer::FileUrl(const DownloadServerSetting& setting, std::string_view fileName)
{
    std::string url = Address(setting);
    if (url.back() != '/') url += '/';
    url += fileName;
    return url;
}

} // namespace Kelvane::Download
