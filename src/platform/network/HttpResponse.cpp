#include "platform/network/HttpResponse.h"

#include "platform/network/HttpRequestException.h"
#include "platform/network/HttpTransfer.h"

#include <string>
#include <utility>
#include <vector>

namespace Kelvane::Platform {

namespace {

[[noreturn]] void ThrowTooLarge(std::size_t maxBytes)
{
    throw HttpRequestException("The response is larger than the limit of " + std::to_string(maxBytes) + " bytes.");
}

Task<std::string> ReadRest(std::shared_ptr<Detail::HttpTransfer> transfer, std::optional<std::int64_t> length,
                           std::size_t maxBytes, CancellationToken token)
{
    if (length && static_cast<std::uint64_t>(*length) > maxBytes) ThrowTooLarge(maxBytes);
    std::string text;
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;) {
        const std::size_t count = co_await Detail::HttpTransfer::ReadAsync(transfer, buffer, token);
        if (count == 0) co_return text;
        if (count > maxBytes - text.size()) ThrowTooLarge(maxBytes);
        text.append(reinterpret_cast<const char*>(buffer.data()), count);
    }
}

} // namespace

HttpResponse::HttpResponse(std::shared_ptr<Detail::HttpTransfer> transfer, std::jthread worker,
                           const Detail::HttpResponseHead& head) noexcept
    : _statusCode(head.StatusCode), _contentLength(head.ContentLength), _contentRangeStart(head.ContentRangeStart),
      _contentRangeTotal(head.ContentRangeTotal), _isCloseDelimited(head.IsCloseDelimited),
      _transfer(std::move(transfer)), _worker(std::move(worker))
{
}

HttpResponse::~HttpResponse() = default;

Task<std::size_t> HttpResponse::ReadAsync(std::span<std::uint8_t> buffer, CancellationToken token)
{
    // The read holds the transfer itself, so a dropped read never outlives it.
    return Detail::HttpTransfer::ReadAsync(_transfer, buffer, std::move(token));
}

Task<std::string> HttpResponse::ReadAsStringAsync(CancellationToken token, std::size_t maxBytes)
{
    return ReadRest(_transfer, _contentLength, maxBytes, std::move(token));
}

} // namespace Kelvane::Platform
