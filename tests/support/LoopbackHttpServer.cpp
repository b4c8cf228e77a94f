/*
 * Runs a real HTTP server inside the test process whose answers can be slow, short or hanging on
 * purpose. The listener thread hands GET requests to Answer, which records the request, calls the
 * test's handler for that path and turns the returned LoopbackResponse into a fixed-length,
 * chunked or close-ended body. SendBody then delivers the pieces. Every wait also watches the stop
 * flag, so the destructor can release hanging answers before it joins the listener.
 */
#include "support/LoopbackHttpServer.h"

#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace Kelvane::Testing {

struct LoopbackHttpServer::Impl {
    httplib::Server Server;
    std::thread Listener;
    int Port = 0;

    // Guards IsStopping, Handlers and Requests, which the test's thread and the server's threads
    // share.
    mutable std::mutex Mutex;
    std::condition_variable Stopping;
    bool IsStopping = false;
    std::map<std::string, Handler> Handlers;
    std::vector<LoopbackRequest> Requests;

    // False when the server stops before the time is up.
    bool Pause(std::chrono::milliseconds time)
    {
        std::unique_lock lock(Mutex);
        // wait_for returns the predicate's value, true once stopping, hence the negation. If the
        // stop has already come, it returns at once.
        return !Stopping.wait_for(lock, time, [this] { return IsStopping; });
    }

    void WaitForStop()
    {
        std::unique_lock lock(Mutex);
        Stopping.wait(lock, [this] { return IsStopping; });
    }

    // Writes the body's pieces; false when it ends before the announced
    // length or hangs, which makes the server drop the connection.
    bool SendBody(const LoopbackResponse& answer, httplib::DataSink& sink, std::size_t announced)
    {
        // With a 10-byte body, HangAfter 6 and PieceSize 4, the limit is 6: pieces of 4 and 2
        // bytes go out, then the answer hangs.
        const std::size_t limit = std::min(answer.Body.size(), answer.HangAfter.value_or(answer.Body.size()));
        const std::size_t piece = answer.PieceSize == 0 ? std::max<std::size_t>(limit, 1) : answer.PieceSize;
        for (std::size_t sent = 0; sent < limit;) {
            // The pause falls between pieces only, never before the first, and a stop during it
            // abandons the rest.
            if (sent > 0 && answer.PieceInterval.count() > 0 && !Pause(answer.PieceInterval)) return false;
            const std::size_t count = std::min(piece, limit - sent);
            if (!sink.write(answer.Body.data() + sent, count)) return false;
            sent += count;
        }
        // A HangAfter equal to or beyond the body's size doesn't hang; the body is simply sent
        // whole.
        if (answer.HangAfter && *answer.HangAfter < answer.Body.size()) {
            WaitForStop();
            return false;
        }
        // A 5-byte body announced as 8 gives false. Bodies without an announced length pass 0 and
        // so always succeed here.
        return limit >= announced;
    }

    void Answer(const httplib::Request& request, httplib::Response& response)
    {
        LoopbackRequest seen{request.path, std::nullopt};
        if (request.has_header("Range")) seen.Range = request.get_header_value("Range");
        // The library would cut the body to the range by itself; each test
        // decides what its server does with a range.
        const_cast<httplib::Request&>(request).ranges.clear();

        // The handler is copied under the lock but called after its release, so it may itself call
        // Handle or Requests without deadlock, and a slow one doesn't hold up other requests.
        Handler handler;
        {
            std::lock_guard lock(Mutex);
            Requests.push_back(seen);
            if (const auto found = Handlers.find(request.path); found != Handlers.end()) handler = found->second;
        }
        if (!handler) {
            response.status = 404;
            response.set_content("not found", "text/plain");
            return;
        }
        // The library calls the content provider after Answer has returned, so the lambdas share
        // ownership of the response to keep its body alive.
        auto answer = std::make_shared<LoopbackResponse>(handler(seen));
        if (answer->HangBeforeHead) {
            WaitForStop();
            response.status = 503;
            return;
        }
        response.status = answer->Status;
        for (const auto& [name, value] : answer->Headers) response.set_header(name, value);
        constexpr const char* type = "application/octet-stream";
        if (!answer->AnnounceLength) {
            const auto provide = [this, answer](std::size_t, httplib::DataSink& sink) {
                if (!SendBody(*answer, sink, 0)) return false;
                // With no length to count down, the sink has to be told that the body is complete.
                sink.done();
                return true;
            };
            // Unchunked, the close ends the body: one answer per connection (see the constructor).
            if (answer->EndsAtClose) {
                response.set_content_provider(type, provide);
            } else {
                response.set_chunked_content_provider(type, provide);
            }
            return;
        }
        const auto announced = static_cast<std::size_t>(answer->AnnouncedLength.value_or(
            static_cast<std::int64_t>(answer->Body.size())));
        // An empty body with no AnnouncedLength lands here, since there is nothing for a provider
        // to send. Pieces and hangs don't apply on this path.
        if (announced == 0) {
            response.set_content(answer->Body, type);
            return;
        }
        response.set_content_provider(announced, type,
                                      [this, answer, announced](std::size_t, std::size_t, httplib::DataSink& sink) {
                                          return SendBody(*answer, sink, announced);
                                      });
    }
};

LoopbackHttpServer::LoopbackHttpServer() : _impl(std::make_unique<Impl>())
{
    // The lambdas capture the Impl itself, not the server object. It lives on the heap until the
    // destructor has joined the listener.
    Impl& impl = *_impl;
    // One request per connection makes the server close after each answer, which is what ends a
    // body sent with EndsAtClose.
    impl.Server.set_keep_alive_max_count(1);
    impl.Server.Get(".*", [&impl](const httplib::Request& request, httplib::Response& response) {
        impl.Answer(request, response);
    });
    // Binding happens before the thread starts, so the port is known, and a failure is thrown, on
    // the constructing thread.
    impl.Port = impl.Server.bind_to_any_port("127.0.0.1");
    if (impl.Port <= 0) throw std::runtime_error("The loopback server found no port.");
    impl.Listener = std::thread([&impl] { impl.Server.listen_after_bind(); });
    // A stop before the loop runs would be lost, and the join would wait forever.
    while (!impl.Server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        // Setting the flag under the mutex keeps a waiter from checking it, missing the
        // notification and then sleeping on.
        std::lock_guard lock(_impl->Mutex);
        _impl->IsStopping = true;
    }
    // Waiters are woken before the join, because the listener can't finish while an answer still
    // hangs.
    _impl->Stopping.notify_all();
    _impl->Server.stop();
    _impl->Listener.join();
}

void LoopbackHttpServer::Handle(const std::string& path, Handler handler)
{
    // Registering a path again replaces its handler, also while the server is running; requests
    // already being answered keep their copy.
    std::lock_guard lock(_impl->Mutex);
    _impl->Handlers[path] = std::move(handler);
}

void LoopbackHttpServer::Serve(const std::string& path, LoopbackResponse response)
{
    // Each request receives its own copy of the stored response, so the path can be fetched
    // repeatedly.
    Handle(path, [response = std::move(response)](const LoopbackRequest&) { return response; });
}

std::string LoopbackHttpServer::Url(std::string_view path) const
{
    return "http://127.0.0.1:" + std::to_string(_impl->Port) + std::string(path);
}

int LoopbackHttpServer::Port() const noexcept { return _impl->Port; }

std::vector<LoopbackRequest> LoopbackHttpServer::Requests() const
{
    // The list is copied under the lock, so the caller's snapshot stays unchanged as further
    // requests arrive.
    std::lock_guard lock(_impl->Mutex);
    return _impl->Requests;
}

} // namespace Kelvane::Testing
