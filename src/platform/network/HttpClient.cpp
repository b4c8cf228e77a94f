#include "platform/network/HttpClient.h"

#include "platform/network/HttpTransfer.h"

#include <memory>
#include <utility>

namespace Kelvane::Platform {

namespace {

Detail::HttpTransferOptions MakeOptions(HttpRequest request, std::chrono::milliseconds timeout, bool coversBody)
{
    Detail::HttpTransferOptions options;
    options.Request = std::move(request);
    if (timeout.count() > 0) options.Timeout = timeout;
    options.TimeoutCoversBody = coversBody;
    return options;
}

} // namespace

Task<HttpResponse> HttpClient::SendAsync(HttpRequest request, CancellationToken token) const
{
    return Send(MakeOptions(std::move(request), _timeout, false), std::move(token));
}

Task<std::string> HttpClient::GetStringAsync(std::string url, CancellationToken token) const
{
    return GetString(MakeOptions(HttpRequest{std::move(url), std::nullopt}, _timeout, true), _maxBufferSize,
                     std::move(token));
}

Task<HttpResponse> HttpClient::Send(Detail::HttpTransferOptions options, CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    auto transfer = std::make_shared<Detail::HttpTransfer>(std::move(options));
    std::jthread worker = Detail::HttpTransfer::Start(transfer);
    co_await Detail::HttpTransfer::WaitAsync(transfer, Detail::HttpTransfer::Awaited::Head, token);
    const Detail::HttpResponseHead head = *transfer->TryGetHead();
    co_return HttpResponse(std::move(transfer), std::move(worker), head);
}

Task<std::string> HttpClient::GetString(Detail::HttpTransferOptions options, std::size_t maxBytes,
                                        CancellationToken token)
{
    HttpResponse response = co_await Send(std::move(options), token);
    if (!response.IsSuccessStatusCode()) {
        const int status = response.StatusCode();
        throw HttpRequestException(
            "Response status code does not indicate success: " + std::to_string(status) + ".", status);
    }
    co_return co_await response.ReadAsStringAsync(token, maxBytes);
}

} // namespace Kelvane::Platform
