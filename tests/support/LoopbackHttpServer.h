#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kelvane::Testing {

struct LoopbackRequest {
    std::string Path;
    // The Range header as the client sent it.
    std::optional<std::string> Range;
};

// What the server answers. The body goes out in pieces, with a pause between
// them, and can stop early: before its announced length (the connection then
// closes) or for good (the server holds the connection until it stops).
struct LoopbackResponse {
    int Status = 200;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;
    // Content-Length: AnnouncedLength when set, else Body's size; without
    // AnnounceLength the body is sent chunked, with no length, or with
    // EndsAtClose neither: it then ends where the server closes the
    // connection, and a cut cannot be told from its end.
    bool AnnounceLength = true;
    bool EndsAtClose = false;
    std::optional<std::int64_t> AnnouncedLength;
    std::size_t PieceSize = 0; // 0: the whole body at once
    std::chrono::milliseconds PieceInterval{0};
    // Sends this many bytes of Body, then nothing more.
    std::optional<std::size_t> HangAfter;
    // Sends no headers at all until the server stops.
    bool HangBeforeHead = false;

    // A whole body with its length, at once.
    static LoopbackResponse Of(int status, std::string body)
    {
        LoopbackResponse response;
        response.Status = status;
        response.Body = std::move(body);
        return response;
    }

    // 206 with the bytes of whole from the offset on, and the Content-Range that says so.
    static LoopbackResponse PartOf(std::string_view whole, std::size_t from)
    {
        LoopbackResponse response = Of(206, std::string(whole.substr(from)));
        response.Headers.emplace_back("Content-Range", "bytes " + std::to_string(from) + "-" +
                                                           std::to_string(whole.size() - 1) + "/" +
                                                           std::to_string(whole.size()));
        return response;
    }
};

// An HTTP/1.1 server on 127.0.0.1 and a free port, for the process's tests.
// Handlers run on the server's threads. Paths without a handler get 404.
class LoopbackHttpServer {
public:
    using Handler = std::function<LoopbackResponse(const LoopbackRequest&)>;

    LoopbackHttpServer();
    // Lets hanging answers go, then stops the server.
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void Handle(const std::string& path, Handler handler);
    void Serve(const std::string& path, LoopbackResponse response);

    // "http://127.0.0.1:<port><path>"
    std::string Url(std::string_view path) const;
    int Port() const noexcept;

    // Every request so far, in order of arrival.
    std::vector<LoopbackRequest> Requests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace Kelvane::Testing
