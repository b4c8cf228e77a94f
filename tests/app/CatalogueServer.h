#pragma once

#include "support/LoopbackHttpServer.h"
#include "support/SharedData.h"

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kelvane::Testing {

// A few regions of the provider's real catalogue, served by a loopback server
// as its index, with every address of theirs pointed at the same server, and
// real extracts served under the regions' extract addresses:
//
//   Africa > Morocco;  Asia > Japan;
//   Europe > Andorra, Austria, Great Britain (> England, Scotland, Wales),
//            Liechtenstein, Monaco, Switzerland
//
// England stands without its counties, so Great Britain has three leaves.
class CatalogueServer {
public:
    static constexpr std::array<std::string_view, 14> RegionIds{
        "africa",  "morocco",  "asia",  "japan",         "europe", "andorra",    "austria",
        "great-britain", "england", "scotland", "wales", "liechtenstein", "monaco", "switzerland",
    };
    static constexpr std::string_view ProviderAddress = "https://download.geofabrik.de/";
    static constexpr std::string_view IndexPath = "/index-v1-nogeom.json";

    // Changes the answer to a request for a region's extract; number counts
    // the requests for that extract, from 1.
    using Adjust = std::function<void(LoopbackResponse& answer, const LoopbackRequest& request, int number)>;

    // The shared files the fixture needs; tests skip when one is missing.
    static bool Available()
    {
        return SharedDataFile("geofabrik/index-v1-nogeom.json") && Extract("liechtenstein-2021-05-05.osm.pbf") &&
               Extract("liechtenstein-2013-08-03.osm.pbf") && Extract("monaco-2021-04-21.osm.pbf");
    }

    // A real extract's bytes.
    static std::string ExtractBytes(std::string_view name)
    {
        const auto path = Extract(name);
        if (!path) return {};
        std::ifstream file(*path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    CatalogueServer()
    {
        _index = BuildIndex();
        _server.Serve(std::string(IndexPath), LoopbackResponse::Of(200, _index));
    }

    LoopbackHttpServer& Server() noexcept { return _server; }
    const std::string& IndexText() const noexcept { return _index; }

    // The value of the "download_server" setting that points at this server.
    std::string Address() const { return _server.Url("/"); }

    // The server path of the region's extract, as the fixture's index names it.
    std::string ExtractPath(std::string_view id) const
    {
        const auto found = _extractPaths.find(std::string(id));
        return found != _extractPaths.end() ? found->second : std::string();
    }

    // Serves bytes as the region's extract: the whole file with 200, with 206
    // from the offset of a "bytes=N-" range inside it, or 416 for a range
    // past its end, as a real server does; adjust may change
    // each answer (status, pieces, a hang...).
    void ServeExtract(std::string_view id, std::string bytes, Adjust adjust = {})
    {
        auto shared = std::make_shared<const std::string>(std::move(bytes));
        auto counter = std::make_shared<int>(0);
        auto mutex = std::make_shared<std::mutex>();
        _server.Handle(ExtractPath(id), [shared, counter, mutex, adjust](const LoopbackRequest& request) {
            int number = 0;
            {
                std::lock_guard lock(*mutex);
                number = ++*counter;
            }
            LoopbackResponse answer = RangeAnswer(*shared, request);
            if (adjust) adjust(answer, request, number);
            return answer;
        });
    }

    // The requests for the region's extract so far, in order.
    std::vector<LoopbackRequest> ExtractRequests(std::string_view id) const
    {
        std::vector<LoopbackRequest> requests;
        const std::string path = ExtractPath(id);
        for (LoopbackRequest& request : _server.Requests()) {
            if (request.Path == path) requests.push_back(std::move(request));
        }
        return requests;
    }

    static LoopbackResponse RangeAnswer(const std::string& bytes, const LoopbackRequest& request)
    {
        std::size_t from = 0;
        constexpr std::string_view prefix = "bytes=";
        if (request.Range && request.Range->starts_with(prefix)) {
            from = std::stoull(request.Range->substr(prefix.size()));
        }
        if (from == 0) return LoopbackResponse::Of(200, bytes);
        if (from >= bytes.size()) return LoopbackResponse::Of(416, "");
        return LoopbackResponse::PartOf(bytes, from);
    }

private:
    static std::optional<std::filesystem::path> Extract(std::string_view name)
    {
        return SharedDataFile(std::filesystem::path("osm") / name);
    }

    std::string BuildIndex()
    {
        const auto source = SharedDataFile("geofabrik/index-v1-nogeom.json");
        if (!source) return R"({"type":"FeatureCollection","features":[]})";
        std::ifstream file(*source, std::ios::binary);
        const nlohmann::json catalogue = nlohmann::json::parse(file);
        const std::set<std::string_view> wanted(RegionIds.begin(), RegionIds.end());

        nlohmann::json features = nlohmann::json::array();
        for (const nlohmann::json& feature : catalogue.at("features")) {
            const std::string id = feature.at("properties").at("id").get<std::string>();
            if (!wanted.contains(id)) continue;
            nlohmann::json kept = feature;
            for (auto& [key, url] : kept["properties"]["urls"].items()) {
                std::string text = url.get<std::string>();
                if (text.starts_with(ProviderAddress)) text = _server.Url("/" + text.substr(ProviderAddress.size()));
                url = text;
            }
            const std::string pbf = kept["properties"]["urls"]["pbf"].get<std::string>();
            _extractPaths[id] = pbf.substr(_server.Url("").size());
            features.push_back(std::move(kept));
        }
        return nlohmann::json{{"type", "FeatureCollection"}, {"features", features}}.dump();
    }

    LoopbackHttpServer _server;
    std::string _index;
    std::map<std::string, std::string> _extractPaths;
};

} // namespace Kelvane::Testing
