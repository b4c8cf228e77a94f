#pragma once

#include "platform/async/CancellationToken.h"
#include "platform/async/Task.h"
#include "platform/network/HttpRequest.h"
#include "platform/network/HttpRequestException.h"
#include "platform/network/HttpResponse.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace Kelvane::Platform {

namespace Detail {
struct HttpTransferOptions;
}

// GET requests over http and https on libcurl, with TLS verification and the
// proxies of the environment. Each request runs on a worker thread of its
// own; its results come back to the thread that awaits them (the UI thread
// when it was started there). A client holds only its settings: requests do
// not depend on it once sent.
class HttpClient {
public:
    static constexpr std::chrono::seconds DefaultTimeout{100};
    // Far above the largest text fetched whole (the catalogue with outlines,
    // a few MB), so that a server that never stops cannot fill the memory.
    static constexpr std::size_t DefaultMaxResponseContentBufferSize = 64 * 1024 * 1024;

    // Bounds the wait for the response headers of SendAsync, and the whole of
    // GetStringAsync. Zero or less means no bound.
    std::chrono::milliseconds Timeout() const noexcept { return _timeout; }
    void SetTimeout(std::chrono::milliseconds timeout) noexcept { _timeout = timeout; }

    // The most bytes GetStringAsync holds of a body.
    std::size_t MaxResponseContentBufferSize() const noexcept { return _maxBufferSize; }
    void SetMaxResponseContentBufferSize(std::size_t bytes) noexcept { _maxBufferSize = bytes; }

    // Completes once the headers of the final response (after redirects) have
    // arrived, whatever its status; the body is read from the response. Fails
    // with HttpRequestException (no connection, refused protocol, time-out)
    // or OperationCanceledException.
    Task<HttpResponse> SendAsync(HttpRequest request, CancellationToken token = {}) const;

    // The whole body as text. A status outside 200 to 299 fails with
    // HttpRequestException carrying the status, and so does a body longer
    // than MaxResponseContentBufferSize (as soon as that is known); otherwise
    // as SendAsync and HttpResponse::ReadAsync.
    Task<std::string> GetStringAsync(std::string url, CancellationToken token = {}) const;

private:
    static Task<HttpResponse> Send(Detail::HttpTransferOptions options, CancellationToken token);
    static Task<std::string> GetString(Detail::HttpTransferOptions options, std::size_t maxBytes,
                                       CancellationToken token);

    std::chrono::milliseconds _timeout = DefaultTimeout;
    std::size_t _maxBufferSize = DefaultMaxResponseContentBufferSize;
};

} // namespace Kelvane::Platform
