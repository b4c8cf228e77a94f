#include "platform/network/HttpTransfer.h"

#include "platform/async/CancellationTokenRegistration.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/ThreadPool.h"
#include "platform/network/CurlGlobal.h"
#include "platform/network/HttpRequestException.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <stop_token>
#include <utility>

namespace Kelvane::Platform::Detail {

namespace {

// Longer than any time-out anyone means; spares the deadline an overflow.
constexpr std::chrono::hours NoDeadline{24 * 365};
constexpr int PollMilliseconds = 1000;

// curl's set-up comes before its first handle.
CURLM* NewMulti()
{
    CurlGlobal::EnsureInitialized();
    CURLM* multi = curl_multi_init();
    if (multi == nullptr) throw std::runtime_error("curl_multi_init failed.");
    return multi;
}

CURL* NewEasy()
{
    CurlGlobal::EnsureInitialized();
    CURL* easy = curl_easy_init();
    if (easy == nullptr) throw std::runtime_error("curl_easy_init failed.");
    return easy;
}

template <class Value>
void SetOption(CURL* easy, CURLoption option, Value value)
{
    const CURLcode code = curl_easy_setopt(easy, option, value);
    if (code != CURLE_OK) throw std::runtime_error(curl_easy_strerror(code));
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) noexcept
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(a) == lower(b);
           });
}

std::string_view Trim(std::string_view text) noexcept
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// "bytes <first>-<last>/<total or *>": the first byte; absent for any other form.
std::optional<std::int64_t> ParseRangeStart(std::string_view value) noexcept
{
    if (!StartsWithNoCase(value, "bytes ")) return std::nullopt;
    const std::string_view range = Trim(value.substr(6));
    std::int64_t first = -1;
    const auto [end, error] = std::from_chars(range.data(), range.data() + range.size(), first);
    if (error != std::errc() || end == range.data() + range.size() || *end != '-' || first < 0) return std::nullopt;
    return first;
}

// The total after the "/" of "bytes <first>-<last>/<total>" or "bytes */<total>"; absent for "*".
std::optional<std::int64_t> ParseRangeTotal(std::string_view value) noexcept
{
    if (!StartsWithNoCase(value, "bytes ")) return std::nullopt;
    const std::size_t slash = value.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view text = Trim(value.substr(slash + 1));
    std::int64_t total = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), total);
    if (error != std::errc() || end != text.data() + text.size() || total < 0) return std::nullopt;
    return total;
}

// Whether the last transfer coding of a "Transfer-Encoding" value is chunked,
// which alone marks the body's end; any other leaves it to the close.
bool EndsChunked(std::string_view value) noexcept
{
    const std::size_t comma = value.rfind(',');
    const std::string_view last = Trim(comma == std::string_view::npos ? value : value.substr(comma + 1));
    return last.size() == 7 && StartsWithNoCase(last, "chunked");
}

void PostTo(bool uiThread, std::function<void()> work)
{
    if (uiThread) {
        Dispatcher::Post(std::move(work));
    } else {
        ThreadPool::Post(std::move(work));
    }
}

} // namespace

void HttpTransfer::MultiCleanup::operator()(CURLM* multi) const noexcept
{
    curl_multi_cleanup(multi);
}

void HttpTransfer::EasyCleanup::operator()(CURL* easy) const noexcept
{
    curl_easy_cleanup(easy);
}

HttpTransfer::HttpTransfer(HttpTransferOptions options)
    : _options(std::move(options)), _started(std::chrono::steady_clock::now()), _multi(NewMulti()), _easy(NewEasy())
{
    CURL* easy = _easy.get();
    SetOption(easy, CURLOPT_URL, _options.Request.Url.c_str());
    // Addresses come from a downloaded catalogue: nothing but the web, and a
    // redirect may not drop the protection the request started with.
    SetOption(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    SetOption(easy, CURLOPT_REDIR_PROTOCOLS_STR,
              StartsWithNoCase(_options.Request.Url, "https:") ? "https" : "http,https");
    SetOption(easy, CURLOPT_FOLLOWLOCATION, 1L);
    SetOption(easy, CURLOPT_MAXREDIRS, 20L);
    SetOption(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    SetOption(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    SetOption(easy, CURLOPT_NOSIGNAL, 1L);
    SetOption(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    SetOption(easy, CURLOPT_BUFFERSIZE, 65536L);
    SetOption(easy, CURLOPT_ERRORBUFFER, _errorBuffer);
    // An abort during a slow name lookup must not hold the aborting thread
    // (the UI thread) until the lookup ends.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    SetOption(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
    SetOption(easy, CURLOPT_HEADERDATA, this);
    SetOption(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnBody);
    SetOption(easy, CURLOPT_WRITEDATA, this);
    if (_options.Request.RangeFrom) {
        if (*_options.Request.RangeFrom < 0) throw std::invalid_argument("A range cannot start before the body.");
        const std::string range = std::to_string(*_options.Request.RangeFrom) + "-";
        SetOption(easy, CURLOPT_RANGE, range.c_str());
    }
}

HttpTransfer::~HttpTransfer() = default;

std::jthread HttpTransfer::Start(std::shared_ptr<HttpTransfer> transfer)
{
    return std::jthread([transfer = std::move(transfer)](std::stop_token stop) {
        std::stop_callback abort(stop, [&transfer] { transfer->Abort(); });
        transfer->Run();
    });
}

void HttpTransfer::Run()
{
    CURLM* multi = _multi.get();
    CURL* easy = _easy.get();
    const CURLMcode added = curl_multi_add_handle(multi, easy);
    if (added != CURLM_OK) {
        Finish(curl_multi_strerror(added));
        return;
    }

    const bool bounded = _options.Timeout && *_options.Timeout < NoDeadline;
    const auto deadline = _started + (bounded ? *_options.Timeout : std::chrono::milliseconds(0));
    std::optional<std::string> failure;
    for (;;) {
        bool resume = false;
        bool headArrived = false;
        {
            std::lock_guard lock(_mutex);
            if (_abortRequested) {
                failure = "The request was aborted.";
                break;
            }
            resume = std::exchange(_resumeRequested, false);
            headArrived = _head.has_value();
        }
        // May deliver the held-back chunk to OnBody right here.
        if (resume) curl_easy_pause(easy, CURLPAUSE_CONT);

        int running = 0;
        const CURLMcode performed = curl_multi_perform(multi, &running);
        if (performed != CURLM_OK) {
            failure = curl_multi_strerror(performed);
            break;
        }
        int queued = 0;
        if (const CURLMsg* message = curl_multi_info_read(multi, &queued);
            message != nullptr && message->msg == CURLMSG_DONE) {
            if (message->data.result != CURLE_OK) failure = CurlFailure(message->data.result);
            break;
        }

        int wait = PollMilliseconds;
        if (bounded && (!headArrived || _options.TimeoutCoversBody)) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                failure = "The request timed out.";
                break;
            }
            wait = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), wait));
        }
        const CURLMcode polled = curl_multi_poll(multi, nullptr, 0, wait, nullptr);
        if (polled != CURLM_OK) {
            failure = curl_multi_strerror(polled);
            break;
        }
    }
    curl_multi_remove_handle(multi, easy);
    Finish(std::move(failure));
}

void HttpTransfer::Abort() noexcept
{
    {
        std::lock_guard lock(_mutex);
        _abortRequested = true;
    }
    curl_multi_wakeup(_multi.get());
}

void HttpTransfer::Finish(std::optional<std::string> failure)
{
    std::optional<Waiter> waiter;
    {
        std::lock_guard lock(_mutex);
        _ended = true;
        _failure = std::move(failure);
        // Only when a response came without a header block of its own.
        if (!_head && !_failure) _head = HeadFromCurl();
        waiter = std::exchange(_waiter, std::nullopt);
    }
    Wake(std::move(waiter), false);
}

HttpResponseHead HttpTransfer::HeadFromCurl() const
{
    HttpResponseHead head;
    long status = 0;
    if (curl_easy_getinfo(_easy.get(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) {
        head.StatusCode = static_cast<int>(status);
    }
    curl_off_t length = -1;
    if (curl_easy_getinfo(_easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
        head.ContentLength = length;
    }
    return head;
}

std::string HttpTransfer::CurlFailure(CURLcode code) const
{
    return _errorBuffer[0] != '\0' ? std::string(_errorBuffer) : std::string(curl_easy_strerror(code));
}

bool HttpTransfer::IsReadyLocked(Awaited awaited) const noexcept
{
    if (_ended) return true;
    if (awaited == Awaited::Head) return _head.has_value();
    return _bodyOffset < _body.size();
}

std::optional<HttpTransfer::Waiter> HttpTransfer::TakeReadyWaiterLocked()
{
    if (!_waiter || !IsReadyLocked(_waiter->What)) return std::nullopt;
    return std::exchange(_waiter, std::nullopt);
}

void HttpTransfer::Wake(std::optional<Waiter> waiter, bool canceled)
{
    if (!waiter) return;
    PostTo(waiter->OnUiThread, [completion = std::move(waiter->Completion), canceled] {
        if (canceled) {
            completion->TrySetCanceled();
        } else {
            completion->TrySetResult();
        }
    });
}

void HttpTransfer::CancelWait(std::uint64_t id)
{
    std::optional<Waiter> waiter;
    {
        std::lock_guard lock(_mutex);
        if (_waiter && _waiter->Id == id) waiter = std::exchange(_waiter, std::nullopt);
    }
    Wake(std::move(waiter), true);
}

Task<void> HttpTransfer::WaitAsync(std::shared_ptr<HttpTransfer> transfer, Awaited awaited, CancellationToken token)
{
    Task<void> completed;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(transfer->_mutex);
        if (transfer->IsReadyLocked(awaited)) co_return;
        auto completion = std::make_shared<TaskCompletionSource<void>>();
        completed = completion->Task();
        id = ++transfer->_lastWaiterId;
        transfer->_waiter = Waiter{id, awaited, Dispatcher::HasThreadAccess(), std::move(completion)};
    }
    const CancellationTokenRegistration registration =
        token.Register([weak = std::weak_ptr<HttpTransfer>(transfer), id] {
            if (const auto alive = weak.lock()) alive->CancelWait(id);
        });
    co_await std::move(completed);
}

Task<std::size_t> HttpTransfer::ReadAsync(std::shared_ptr<HttpTransfer> transfer, std::span<std::uint8_t> buffer,
                                          CancellationToken token)
{
    if (buffer.empty()) throw std::invalid_argument("A read needs room for at least one byte.");
    token.ThrowIfCancellationRequested();
    for (;;) {
        if (const std::optional<std::size_t> count = transfer->TryRead(buffer)) co_return *count;
        co_await WaitAsync(transfer, Awaited::Body, token);
    }
}

std::optional<HttpResponseHead> HttpTransfer::TryGetHead()
{
    std::lock_guard lock(_mutex);
    if (_head) return _head;
    if (_ended) throw HttpRequestException(_failure.value_or("The response ended without a status."));
    return std::nullopt;
}

std::optional<std::size_t> HttpTransfer::TryRead(std::span<std::uint8_t> buffer)
{
    std::size_t count = 0;
    bool resume = false;
    {
        std::lock_guard lock(_mutex);
        const std::size_t buffered = _body.size() - _bodyOffset;
        if (buffered == 0) {
            if (!_ended) return std::nullopt;
            if (_failure) throw HttpRequestException(*_failure);
            return 0;
        }
        count = std::min(buffered, buffer.size());
        std::memcpy(buffer.data(), _body.data() + _bodyOffset, count);
        _bodyOffset += count;
        if (_bodyOffset == _body.size()) {
            _body.clear();
            _bodyOffset = 0;
        }
        if (_paused && _body.size() - _bodyOffset < BufferLimit) {
            _paused = false;
            _resumeRequested = true;
            resume = true;
        }
    }
    if (resume) curl_multi_wakeup(_multi.get());
    return count;
}

void HttpTransfer::ParseHeaderLine(std::string_view line)
{
    if (StartsWithNoCase(line, "HTTP/")) {
        // A new response: an interim one, a redirect, or the final one.
        _blockStatus = 0;
        _blockLength.reset();
        _blockRangeStart.reset();
        _blockRangeTotal.reset();
        _blockIsHttp1 = StartsWithNoCase(line, "HTTP/1.");
        _blockHasLocation = false;
        _blockHasTransferEncoding = false;
        _blockIsChunked = false;
        const std::size_t space = line.find(' ');
        if (space != std::string_view::npos) {
            const std::string_view code = Trim(line.substr(space + 1)).substr(0, 3);
            std::from_chars(code.data(), code.data() + code.size(), _blockStatus);
        }
        return;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view name = Trim(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    const auto is = [name](std::string_view wanted) {
        return name.size() == wanted.size() && StartsWithNoCase(name, wanted);
    };
    if (is("content-length")) {
        std::int64_t length = -1;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
        if (error == std::errc() && end == value.data() + value.size() && length >= 0) {
            _blockLength = length;
        } else {
            _blockLength.reset();
        }
    } else if (is("content-range")) {
        _blockRangeStart = ParseRangeStart(value);
        _blockRangeTotal = ParseRangeTotal(value);
    } else if (is("location")) {
        _blockHasLocation = !value.empty();
    } else if (is("transfer-encoding")) {
        _blockHasTransferEncoding = true;
        _blockIsChunked = EndsChunked(value);
    }
}

std::size_t HttpTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* user) noexcept
{
    auto& self = *static_cast<HttpTransfer*>(user);
    const std::size_t total = size * count;
    try {
        const std::string_view line = Trim(std::string_view(data, total));
        if (!line.empty()) {
            self.ParseHeaderLine(line);
            return total;
        }
        // End of a header block. Interim answers and redirects that curl
        // follows are not the response; trailers come after the head.
        const bool interim = self._blockStatus >= 100 && self._blockStatus < 200;
        const bool followed = self._blockStatus >= 300 && self._blockStatus < 400 && self._blockHasLocation;
        if (interim || followed) return total;
        std::optional<Waiter> waiter;
        {
            std::lock_guard lock(self._mutex);
            if (self._head) return total;
            HttpResponseHead head;
            head.StatusCode = self._blockStatus;
            // A transfer coding says the length is not the body's.
            if (!self._blockHasTransferEncoding) head.ContentLength = self._blockLength;
            head.ContentRangeStart = self._blockRangeStart;
            head.ContentRangeTotal = self._blockRangeTotal;
            // 204 and 304 have no body, whatever their headers say.
            const bool bodiless = head.StatusCode == 204 || head.StatusCode == 304;
            head.IsCloseDelimited =
                self._blockIsHttp1 && !bodiless && !self._blockIsChunked && !head.ContentLength;
            self._head = head;
            waiter = self.TakeReadyWaiterLocked();
        }
        Wake(std::move(waiter), false);
        return total;
    } catch (...) {
        return 0;
    }
}

std::size_t HttpTransfer::OnBody(char* data, std::size_t size, std::size_t count, void* user) noexcept
{
    auto& self = *static_cast<HttpTransfer*>(user);
    const std::size_t total = size * count;
    try {
        std::optional<Waiter> waiter;
        {
            std::lock_guard lock(self._mutex);
            if (self._abortRequested) return 0;
            if (!self._head) self._head = self.HeadFromCurl();
            if (self._body.size() - self._bodyOffset >= BufferLimit) {
                self._paused = true;
                return CURL_WRITEFUNC_PAUSE;
            }
            if (self._bodyOffset > 0) {
                self._body.erase(self._body.begin(), self._body.begin() + static_cast<std::ptrdiff_t>(self._bodyOffset));
                self._bodyOffset = 0;
            }
            self._body.insert(self._body.end(), data, data + total);
            waiter = self.TakeReadyWaiterLocked();
        }
        Wake(std::move(waiter), false);
        return total;
    } catch (...) {
        return 0;
    }
}

} // namespace Kelvane::Platform::Detail
