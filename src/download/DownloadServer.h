#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvane::Download {

// Reads the "download_server" setting: its value, or none when it is not set.
// The page reads it from the settings store; tests point it at a loopback
// server. Kelvane never writes it.
using DownloadServerSetting = std::function<std::optional<std::string>()>;

// The extract provider's download server, from which the catalogue files are
// fetched (the extracts' own addresses come from the catalogue).
class DownloadServer {
public:
    DownloadServer() = delete;

    static constexpr std::string_view SettingKey = "download_server";
    static constexpr std::string_view DefaultAddress = "https://download.geofabrik.de/";

    // The setting's value when there is a setting and it holds a non-empty
    // text, else the provider's public server.
    static std::string Address(const DownloadServerSetting& setting);

    // The address of a file at the top of the server.
    static std::string FileUrl(const DownloadServerSetting& setting, std::string_view fileName);
};

} // namespace Kelvane::Download
