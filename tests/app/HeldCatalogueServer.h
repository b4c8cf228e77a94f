#pragma once

#include "download/GeofabrikIndex.h"
#include "support/LoopbackHttpServer.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

namespace Kelvane::Testing {

// A download server whose catalogue index answers only when the test says
// how: until then a request waits, as on a server that accepts and never
// answers.
class HeldCatalogueServer {
public:
    explicit HeldCatalogueServer(std::string index) : _index(std::move(index))
    {
        _server.Handle("/" + std::string(Download::GeofabrikIndex::IndexFileName), [this](const LoopbackRequest&) {
            std::unique_lock lock(_mutex);
            ++_asked;
            _changed.notify_all();
            _changed.wait(lock, [this] { return _status.has_value(); });
            return LoopbackResponse::Of(*_status, *_status == 200 ? _index : "failed");
        });
    }
    // Lets every waiting request go before the server stops.
    ~HeldCatalogueServer() { Answer(503); }
    HeldCatalogueServer(const HeldCatalogueServer&) = delete;
    HeldCatalogueServer& operator=(const HeldCatalogueServer&) = delete;

    // The value of "download_server" that points at it.
    std::string Address() const { return _server.Url("/"); }

    // The requests for the index so far, answered or waiting.
    int Asked() const
    {
        std::lock_guard lock(_mutex);
        return _asked;
    }

    // Waiting requests, and later ones, get this status (and the index with 200).
    void Answer(int status)
    {
        std::lock_guard lock(_mutex);
        _status = status;
        _changed.notify_all();
    }
    // Later requests wait again.
    void Hold()
    {
        std::lock_guard lock(_mutex);
        _status.reset();
    }

    // Europe > Germany > Bayern, Berlin, Hessen.
    static std::string GermanyIndex()
    {
        std::string features;
        for (const char* region :
             {R"("id":"europe","name":"Europe")", R"("id":"germany","name":"Germany","parent":"europe")",
              R"("id":"bayern","name":"Bayern","parent":"germany")",
              R"("id":"berlin","name":"Berlin","parent":"germany")",
              R"("id":"hessen","name":"Hessen","parent":"germany")"}) {
            if (!features.empty()) features += ",";
            features += std::string(R"({"type":"Feature","properties":{)") + region + "}}";
        }
        return R"({"type":"FeatureCollection","features":[)" + features + "]}";
    }

private:
    std::string _index;
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::optional<int> _status;
    int _asked = 0;
    // Last, so that it stops first, after the destructor let the requests go.
    LoopbackHttpServer _server;
};

} // namespace Kelvane::Testing
