#pragma once

#include "platform/async/CancellationToken.h"
#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/network/HttpRequest.h"

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace Kelvane::Platform::Detail {

struct HttpTransferOptions {
    HttpRequest Request;
    // Bounds the wait for the response headers, or the whole transfer when
    // TimeoutCoversBody; absent for no bound.
    std::optional<std::chrono::milliseconds> Timeout;
    bool TimeoutCoversBody = false;
};

// The status line and length of the final response (after redirects).
struct HttpResponseHead {
    int StatusCode = 0;
    std::optional<std::int64_t> ContentLength;
    // The first byte of a "Content-Range: bytes first-last/total" header.
    std::optional<std::int64_t> ContentRangeStart;
    // Its total, also of the "bytes */total" form; absent for "*".
    std::optional<std::int64_t> ContentRangeTotal;
    // An HTTP/1 body with neither a length nor chunking: it ends where the
    // connection closes, so a cut looks like its end.
    bool IsCloseDelimited = false;
};

// One GET request, shared by the worker thread that runs it and the response
// that reads it. The worker drives curl's multi interface, so that an abort
// or a drained buffer wakes it at once. Readers never run on the worker:
// every wake-up is posted to the thread the reader waits on.
class HttpTransfer {
public:
    enum class Awaited { Head, Body };

    // Bytes kept for the reader before the transfer is paused.
    static constexpr std::size_t BufferLimit = 256 * 1024;

    // Sets up the request; throws std::runtime_error when curl refuses it.
    explicit HttpTransfer(HttpTransferOptions options);
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;
    ~HttpTransfer();

    // Runs the transfer on a thread of its own. Releasing the thread aborts
    // the transfer and waits for the thread.
    static std::jthread Start(std::shared_ptr<HttpTransfer> transfer);

    // Completes on the calling thread once the awaited part is there or the
    // transfer has ended; fails with OperationCanceledException when the
    // token is canceled first.
    static Task<void> WaitAsync(std::shared_ptr<HttpTransfer> transfer, Awaited awaited, CancellationToken token);

    // Reads up to buffer.size() bytes of the body; 0 at its end.
    static Task<std::size_t> ReadAsync(std::shared_ptr<HttpTransfer> transfer, std::span<std::uint8_t> buffer,
                                       CancellationToken token);

    // The head once it has arrived, absent before; throws
    // HttpRequestException when the transfer ended without one.
    std::optional<HttpResponseHead> TryGetHead();

    // Takes buffered body bytes: their count, 0 at the end of the body, or
    // absent when none are there yet. Throws HttpRequestException when the
    // transfer failed and every byte before the failure was taken.
    std::optional<std::size_t> TryRead(std::span<std::uint8_t> buffer);

private:
    struct Waiter {
        std::uint64_t Id = 0;
        Awaited What = Awaited::Head;
        bool OnUiThread = false;
        std::shared_ptr<TaskCompletionSource<void>> Completion;
    };

    void Run();
    void Abort() noexcept;
    void Finish(std::optional<std::string> failure);
    void CancelWait(std::uint64_t id);

    bool IsReadyLocked(Awaited awaited) const noexcept;
    std::optional<Waiter> TakeReadyWaiterLocked();
    HttpResponseHead HeadFromCurl() const;
    std::string CurlFailure(CURLcode code) const;

    static void Wake(std::optional<Waiter> waiter, bool canceled);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) noexcept;
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) noexcept;
    void ParseHeaderLine(std::string_view line);

    struct MultiCleanup {
        void operator()(CURLM* multi) const noexcept;
    };
    struct EasyCleanup {
        void operator()(CURL* easy) const noexcept;
    };

    const HttpTransferOptions _options;
    const std::chrono::steady_clock::time_point _started;
    // The easy handle goes first; Run has taken it out of the multi handle by then.
    std::unique_ptr<CURLM, MultiCleanup> _multi;
    std::unique_ptr<CURL, EasyCleanup> _easy;
    char _errorBuffer[CURL_ERROR_SIZE] = {};

    // Header block being read; touched by the worker only.
    int _blockStatus = 0;
    std::optional<std::int64_t> _blockLength;
    std::optional<std::int64_t> _blockRangeStart;
    std::optional<std::int64_t> _blockRangeTotal;
    bool _blockIsHttp1 = false;
    bool _blockHasLocation = false;
    bool _blockHasTransferEncoding = false;
    bool _blockIsChunked = false;

    mutable std::mutex _mutex;
    std::optional<HttpResponseHead> _head;
    std::vector<std::uint8_t> _body;
    std::size_t _bodyOffset = 0;
    bool _paused = false;
    bool _resumeRequested = false;
    bool _abortRequested = false;
    bool _ended = false;
    std::optional<std::string> _failure;
    std::optional<Waiter> _waiter;
    std::uint64_t _lastWaiterId = 0;
};

} // namespace Kelvane::Platform::Detail
