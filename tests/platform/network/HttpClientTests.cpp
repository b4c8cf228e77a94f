#include "platform/async/CancellationTokenSource.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/RunUntilComplete.h"
#include "platform/network/HttpClient.h"

#include "support/LoopbackHttpServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Kelvane::Platform::CancellationToken;
using Kelvane::Platform::CancellationTokenSource;
using Kelvane::Platform::Dispatcher;
using Kelvane::Platform::HttpClient;
using Kelvane::Platform::HttpRequest;
using Kelvane::Platform::HttpRequestException;
using Kelvane::Platform::HttpResponse;
using Kelvane::Platform::OperationCanceledException;
using Kelvane::Platform::RunUntilComplete;
using Kelvane::Platform::Task;
using Kelvane::Testing::LoopbackHttpServer;
using Kelvane::Testing::LoopbackResponse;

namespace {

std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
    return bytes;
}

struct Received {
    int Status = 0;
    std::optional<std::int64_t> Length;
    bool CloseDelimited = false;
    std::optional<std::int64_t> RangeStart;
    std::optional<std::int64_t> RangeTotal;
    std::string Body;
    bool OnUiThread = true;
};

// Sends the request and reads the body in reads of readSize bytes, noting
// whether every await went on on the UI thread.
Task<Received> Fetch(HttpClient client, HttpRequest request, std::size_t readSize, CancellationToken token = {})
{
    Received received;
    HttpResponse response = co_await client.SendAsync(std::move(request), token);
    received.OnUiThread = Dispatcher::HasThreadAccess();
    received.Status = response.StatusCode();
    received.Length = response.ContentLength();
    received.CloseDelimited = response.IsCloseDelimited();
    received.RangeStart = response.ContentRangeStart();
    received.RangeTotal = response.ContentRangeTotal();
    std::vector<std::uint8_t> buffer(readSize);
    for (;;) {
        const std::size_t count = co_await response.ReadAsync(buffer, token);
        received.OnUiThread = received.OnUiThread && Dispatcher::HasThreadAccess();
        if (count == 0) co_return received;
        received.Body.append(reinterpret_cast<const char*>(buffer.data()), count);
    }
}

Received Get(const std::string& url, std::size_t readSize = 65536, std::optional<std::int64_t> rangeFrom = {})
{
    return RunUntilComplete(Fetch(HttpClient(), HttpRequest{url, rangeFrom}, readSize));
}

HttpClient ClientWithTimeout(std::chrono::milliseconds timeout)
{
    HttpClient client;
    client.SetTimeout(timeout);
    return client;
}

} // namespace

TEST(HttpClientTests, StreamsALargeBodyInOrderToTheCallersThread)
{
    LoopbackHttpServer server;
    const std::string body = Pattern(3 * 1024 * 1024 + 17);
    LoopbackResponse answer;
    answer.Body = body;
    answer.PieceSize = 100000;
    server.Serve("/big", answer);

    // Small reads keep the transfer held back by a full buffer most of the time.
    const Received received = Get(server.Url("/big"), 4096);
    EXPECT_EQ(received.Status, 200);
    EXPECT_EQ(received.Length, static_cast<std::int64_t>(body.size()));
    EXPECT_TRUE(received.Body == body);
    EXPECT_TRUE(received.OnUiThread);
}

TEST(HttpClientTests, SendsTheOpenRangeOnlyWhenAsked)
{
    LoopbackHttpServer server;
    LoopbackResponse partial;
    partial.Status = 206;
    partial.Body = "rest";
    server.Serve("/file", partial);

    Get(server.Url("/file"));
    const Received ranged = Get(server.Url("/file"), 65536, 1000);
    EXPECT_EQ(ranged.Status, 206);
    EXPECT_EQ(ranged.Body, "rest");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Range, std::nullopt);
    EXPECT_EQ(requests[1].Range, "bytes=1000-");
}

TEST(HttpClientTests, LengthIsAbsentWhenNoneIsAnnounced)
{
    LoopbackHttpServer server;
    LoopbackResponse chunked;
    chunked.Body = Pattern(200000);
    chunked.AnnounceLength = false;
    chunked.PieceSize = 30000;
    server.Serve("/chunked", chunked);
    LoopbackResponse closing = chunked;
    closing.EndsAtClose = true;
    server.Serve("/closing", closing);
    server.Serve("/empty", LoopbackResponse{});

    const Received received = Get(server.Url("/chunked"));
    EXPECT_EQ(received.Length, std::nullopt);
    EXPECT_FALSE(received.CloseDelimited);
    EXPECT_TRUE(received.Body == chunked.Body);

    // Neither a length nor chunking: only the close ends the body.
    const Received closed = Get(server.Url("/closing"));
    EXPECT_EQ(closed.Length, std::nullopt);
    EXPECT_TRUE(closed.CloseDelimited);
    EXPECT_TRUE(closed.Body == closing.Body);

    const Received empty = Get(server.Url("/empty"));
    EXPECT_EQ(empty.Status, 200);
    EXPECT_EQ(empty.Length, 0);
    EXPECT_FALSE(empty.CloseDelimited);
    EXPECT_EQ(empty.Body, "");
}

TEST(HttpClientTests, ContentRangeGivesItsFirstByteAndTotal)
{
    const struct {
        int Status;
        const char* Range;
        std::optional<std::int64_t> Start;
        std::optional<std::int64_t> Total;
    } cases[] = {
        {206, "bytes 5-9/10", 5, 10},
        {206, "bytes 5-9/*", 5, std::nullopt},
        {416, "bytes */10", std::nullopt, 10},
        {416, "bytes */*", std::nullopt, std::nullopt},
        {416, "items */10", std::nullopt, std::nullopt},
    };
    LoopbackHttpServer server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Range);
        LoopbackResponse answer = LoopbackResponse::Of(c.Status, c.Status == 206 ? "56789" : "");
        answer.Headers.emplace_back("Content-Range", c.Range);
        server.Serve("/range", answer);
        const Received received = Get(server.Url("/range"), 65536, 5);
        EXPECT_EQ(received.Status, c.Status);
        EXPECT_EQ(received.RangeStart, c.Start);
        EXPECT_EQ(received.RangeTotal, c.Total);
    }
}

TEST(HttpClientTests, StatusesComeBackAndGetStringRefusesFailures)
{
    LoopbackHttpServer server;
    for (const int status : {200, 206, 403, 404, 416, 429, 503}) {
        LoopbackResponse answer;
        answer.Status = status;
        answer.Body = "body " + std::to_string(status);
        const std::string path = "/" + std::to_string(status);
        server.Serve(path, answer);

        const Received received = Get(server.Url(path));
        EXPECT_EQ(received.Status, status);
        EXPECT_EQ(received.Body, answer.Body);

        Task<std::string> text = HttpClient().GetStringAsync(server.Url(path));
        if (status < 300) {
            EXPECT_EQ(RunUntilComplete(std::move(text)), answer.Body);
            continue;
        }
        try {
            RunUntilComplete(std::move(text));
            ADD_FAILURE() << "status " << status << " was taken as success";
        } catch (const HttpRequestException& error) {
            EXPECT_EQ(error.StatusCode(), status);
            EXPECT_EQ(std::string(error.what()),
                      "Response status code does not indicate success: " + std::to_string(status) + ".");
        }
    }
}

TEST(HttpClientTests, GetStringHoldsNoMoreThanItsLimit)
{
    // A body past the default limit, sent without a length as a server that
    // never stops would; and one that announces it.
    LoopbackHttpServer server;
    LoopbackResponse endless;
    endless.Body = std::string(HttpClient::DefaultMaxResponseContentBufferSize + 1, 'x');
    endless.AnnounceLength = false;
    endless.PieceSize = 1024 * 1024;
    server.Serve("/endless", endless);
    LoopbackResponse announced = LoopbackResponse::Of(200, std::string(2000, 'y'));
    server.Serve("/announced", announced);
    server.Serve("/fits", LoopbackResponse::Of(200, std::string(1000, 'z')));

    EXPECT_THROW(RunUntilComplete(HttpClient().GetStringAsync(server.Url("/endless"))), HttpRequestException);
    HttpClient small;
    small.SetMaxResponseContentBufferSize(1000);
    EXPECT_THROW(RunUntilComplete(small.GetStringAsync(server.Url("/announced"))), HttpRequestException);
    EXPECT_EQ(RunUntilComplete(small.GetStringAsync(server.Url("/fits"))), std::string(1000, 'z'));
}

TEST(HttpClientTests, BodyCutBeforeItsLengthFailsAfterItsBytes)
{
    LoopbackHttpServer server;
    LoopbackResponse cut;
    cut.Body = Pattern(4000);
    cut.AnnouncedLength = 10000;
    server.Serve("/cut", cut);

    auto read = [&]() -> Task<std::pair<std::string, std::string>> {
        // Named first: GCC 12 frees an aggregate temporary twice inside co_await.
        HttpRequest request{server.Url("/cut"), std::nullopt};
        const HttpClient client;
        HttpResponse response = co_await client.SendAsync(std::move(request));
        std::string body;
        std::vector<std::uint8_t> buffer(1000);
        try {
            for (;;) {
                const std::size_t count = co_await response.ReadAsync(buffer);
                if (count == 0) co_return std::pair(body, std::string("complete"));
                body.append(reinterpret_cast<const char*>(buffer.data()), count);
            }
        } catch (const HttpRequestException& error) {
            co_return std::pair(body, std::string("failed"));
        }
    };
    const auto [body, outcome] = RunUntilComplete(read());
    EXPECT_EQ(outcome, "failed");
    EXPECT_TRUE(body == cut.Body);
    EXPECT_THROW(RunUntilComplete(HttpClient().GetStringAsync(server.Url("/cut"))), HttpRequestException);
}

TEST(HttpClientTests, FetchesOnlyHttpAndHttps)
{
    LoopbackHttpServer server;
    LoopbackResponse final;
    final.Body = "arrived";
    server.Serve("/final", final);
    LoopbackResponse redirect;
    redirect.Status = 302;
    redirect.Headers = {{"Location", "/final"}};
    server.Serve("/moved", redirect);
    LoopbackResponse toFile;
    toFile.Status = 302;
    toFile.Headers = {{"Location", "file:///etc/hostname"}};
    server.Serve("/to-file", toFile);

    const Received followed = Get(server.Url("/moved"));
    EXPECT_EQ(followed.Status, 200);
    EXPECT_EQ(followed.Body, "arrived");

    for (const std::string& url : {std::string("file:///etc/hostname"), "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/x",
                                  "dict://127.0.0.1:" + std::to_string(server.Port()) + "/x", server.Url("/to-file")}) {
        try {
            RunUntilComplete(HttpClient().SendAsync(HttpRequest{url, std::nullopt}));
            ADD_FAILURE() << url << " was fetched";
        } catch (const HttpRequestException& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr("not supported")) << url;
        }
    }
}

TEST(HttpClientTests, RefusedConnectionFails)
{
    std::string url;
    {
        LoopbackHttpServer gone;
        url = gone.Url("/x");
    }
    EXPECT_THROW(RunUntilComplete(HttpClient().SendAsync(HttpRequest{url, std::nullopt})), HttpRequestException);
    EXPECT_THROW(RunUntilComplete(HttpClient().GetStringAsync(url)), HttpRequestException);
}

TEST(HttpClientTests, CancelEndsTheWaitForHeadersAndForData)
{
    LoopbackHttpServer server;
    LoopbackResponse silent;
    silent.HangBeforeHead = true;
    server.Serve("/silent", silent);
    LoopbackResponse stuck;
    stuck.Body = Pattern(1000);
    stuck.HangAfter = 10;
    server.Serve("/stuck", stuck);

    for (const char* path : {"/silent", "/stuck"}) {
        CancellationTokenSource cancel;
        cancel.CancelAfter(50ms);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_THROW(RunUntilComplete(Fetch(HttpClient(), HttpRequest{server.Url(path), std::nullopt}, 100,
                                            cancel.Token())),
                     OperationCanceledException)
            << path;
        // Far below the client's default time-out: the cancel itself ended it.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << path;
    }

    CancellationTokenSource canceled;
    canceled.Cancel();
    EXPECT_THROW(RunUntilComplete(HttpClient().SendAsync(HttpRequest{server.Url("/stuck"), std::nullopt},
                                                         canceled.Token())),
                 OperationCanceledException);
}

TEST(HttpClientTests, TimeoutBoundsTheHeadersOfASendAndTheWholeOfAGetString)
{
    LoopbackHttpServer server;
    LoopbackResponse silent;
    silent.HangBeforeHead = true;
    server.Serve("/silent", silent);
    LoopbackResponse slow;
    slow.Body = "slow";
    slow.PieceSize = 1;
    slow.PieceInterval = 500ms;
    server.Serve("/slow", slow);

    // Long enough for a busy machine to answer with headers in time.
    const HttpClient client = ClientWithTimeout(1s);
    try {
        RunUntilComplete(client.SendAsync(HttpRequest{server.Url("/silent"), std::nullopt}));
        ADD_FAILURE() << "a server without headers did not time out";
    } catch (const HttpRequestException& error) {
        EXPECT_EQ(std::string(error.what()), "The request timed out.");
        EXPECT_EQ(error.StatusCode(), std::nullopt);
    }
    // The body takes 1.5 s: a streamed read is not bounded, a whole text is.
    EXPECT_EQ(RunUntilComplete(Fetch(client, HttpRequest{server.Url("/slow"), std::nullopt}, 100)).Body, "slow");
    EXPECT_THROW(RunUntilComplete(client.GetStringAsync(server.Url("/slow"))), HttpRequestException);
}
