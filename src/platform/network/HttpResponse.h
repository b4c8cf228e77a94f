#pragma once

#include "platform/async/CancellationToken.h"
#include "platform/async/Task.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>

namespace Kelvane::Platform {

namespace Detail {
class HttpTransfer;
struct HttpResponseHead;
}

// A response whose headers have arrived; its body is read while it arrives.
// Releasing the response ends the transfer. Movable, not copyable.
class HttpResponse {
public:
    HttpResponse(HttpResponse&&) noexcept = default;
    HttpResponse& operator=(HttpResponse&&) noexcept = default;
    HttpResponse(const HttpResponse&) = delete;
    HttpResponse& operator=(const HttpResponse&) = delete;
    ~HttpResponse();

    int StatusCode() const noexcept { return _statusCode; }
    bool IsSuccessStatusCode() const noexcept { return _statusCode >= 200 && _statusCode <= 299; }
    // The length the server announced for the body; absent when it announced none.
    std::optional<std::int64_t> ContentLength() const noexcept { return _contentLength; }
    // The first byte of the "Content-Range" the server sent with a part of the
    // body; absent when it sent none (or one this client cannot read).
    std::optional<std::int64_t> ContentRangeStart() const noexcept { return _contentRangeStart; }
    // The total size it gave (also in the "bytes */total" of a 416); absent
    // when it gave none or "*".
    std::optional<std::int64_t> ContentRangeTotal() const noexcept { return _contentRangeTotal; }
    // True when the body ends where the connection closes (HTTP/1 without a
    // length or chunking): a cut connection then looks like the body's end.
    bool IsCloseDelimited() const noexcept { return _isCloseDelimited; }

    // Reads up to buffer.size() bytes (at least one) of the body as they
    // arrive; completes with 0 at its end, on the thread that started the
    // read. Fails with HttpRequestException when the transfer failed (a body
    // cut before its announced length included) once the bytes before the
    // failure were read, and with OperationCanceledException when the token
    // is canceled while the read waits. The buffer must outlive the read.
    Task<std::size_t> ReadAsync(std::span<std::uint8_t> buffer, CancellationToken token = {});

    // The rest of the body as text (the bytes as sent). A body longer than
    // maxBytes fails with HttpRequestException: at once when its announced
    // length says so, else when the byte after the limit arrives.
    Task<std::string> ReadAsStringAsync(CancellationToken token = {},
                                        std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

private:
    friend class HttpClient;
    HttpResponse(std::shared_ptr<Detail::HttpTransfer> transfer, std::jthread worker,
                 const Detail::HttpResponseHead& head) noexcept;

    int _statusCode = 0;
    std::optional<std::int64_t> _contentLength;
    std::optional<std::int64_t> _contentRangeStart;
    std::optional<std::int64_t> _contentRangeTotal;
    bool _isCloseDelimited = false;
    std::shared_ptr<Detail::HttpTransfer> _transfer;
    // Declared last: released first, it stops the transfer and waits for it.
    std::jthread _worker;
};

} // namespace Kelvane::Platform
