/*
 * Drives the map downloader against an HTTP server on the loopback interface and checks what it
 * asks for, what it reports and which files it leaves. Most tests script the server's answer for
 * one address, optionally put a partial file in place, run the download to its end, and then
 * compare the final file, the partial file and the recorded requests. The fixture's folders,
 * server, manager and report list last for one test, so tests that loop over cases clear files or
 * count requests from a mark. The last two tests need no server: they check how a job is built
 * from a region and how a percentage is worked out.
 */
#include "download/DownloadStalledException.h"
#include "download/GeofabrikRegion.h"
#include "download/HttpStatusException.h"
#include "download/MapDownloadManager.h"
#include "download/UnconfirmedDownloadException.h"
#include "pbf/IncompleteExtractException.h"
#include "pbf/InflateException.h"
#include "pbf/PbfFormatException.h"

#include "platform/async/CancellationTokenSource.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/DispatcherTimer.h"
#include "platform/async/OperationCanceledException.h"
#include "platform/async/RunUntilComplete.h"
#include "platform/network/HttpRequestException.h"

#include "download/TestFolders.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using Kelvane::Download::DownloadProgress;
using Kelvane::Download::DownloadStalledException;
using Kelvane::Download::GeofabrikRegion;
using Kelvane::Download::HttpStatusException;
using Kelvane::Download::MapDownloadManager;
using Kelvane::Download::MapRegion;
using Kelvane::Download::UnconfirmedDownloadException;
using Kelvane::Platform::CancellationToken;
using Kelvane::Platform::CancellationTokenSource;
using Kelvane::Platform::Dispatcher;
using Kelvane::Platform::HttpRequestException;
using Kelvane::Platform::OperationCanceledException;
using Kelvane::Platform::RunUntilComplete;
using Kelvane::Testing::LoopbackHttpServer;
using Kelvane::Testing::LoopbackRequest;
using Kelvane::Testing::LoopbackResponse;
using Kelvane::Testing::TestFolders;

namespace {

// Gives repeatable bytes in which a misplaced piece shows. The product with 31 alone would repeat
// every 256 bytes; adding i >> 8 shifts each block by one, so byte 0 is 0 and byte 256 is 1. The
// pattern as a whole repeats only after 65,536 bytes, more than any content compared here.
std::string Extract(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + (i >> 8));
    return bytes;
}

// Members are built in the order declared and destroyed in reverse, so the folders and the server
// exist before the manager and outlive it. Keep the manager after both.
class MapDownloadManagerTests : public ::testing::Test {
protected:
    // The job's Id contains a slash, which has to become %2F for the extract to be one file and
    // not a file in a subfolder. Group is set by hand because FromGeofabrikRegion leaves it empty.
    MapRegion Job(const std::string& path = "/monaco-latest.osm.pbf") const
    {
        GeofabrikRegion region;
        region.Id = "europe/monaco";
        region.Name = "Monaco";
        region.PbfUrl = _server.Url(path);
        MapRegion job = MapRegion::FromGeofabrikRegion(region);
        job.Group = "europe";
        return job;
    }

    // Both paths are written out and not taken from the manager, so a change in its naming scheme
    // fails the tests. They must match the Id set in Job().
    std::filesystem::path FinalPath() const { return _folders.Maps() / "europe%2Fmonaco.osm.pbf"; }
    std::filesystem::path PartialPath() const { return _folders.Maps() / "europe%2Fmonaco.osm.pbf.partial"; }

    void WritePartial(std::string_view bytes) const { TestFolders::Write(PartialPath(), bytes); }
    // A missing file reads as nullopt and an empty one as an empty string. Several tests rely on
    // that difference to tell "never created" from "created with no bytes".
    std::optional<std::string> Partial() const { return TestFolders::Read(PartialPath()); }
    std::optional<std::string> Final() const { return TestFolders::Read(FinalPath()); }

    // Runs the download, noting every report and whether it came on the UI thread.
    std::filesystem::path Download(MapDownloadManager& manager, CancellationToken token = {})
    {
        // The handler appends to the fixture's list, so reports of successive downloads pile up
        // until a test clears it. The thread flag is only ever turned from true to false: one
        // report on another thread is remembered.
        const auto subscription = manager.Progress += [this](const DownloadProgress& progress) {
            _reports.push_back(progress);
            _reportsOnUiThread = _reportsOnUiThread && Dispatcher::HasThreadAccess();
        };
        // Removes the handler when Download is left by an exception too. Tests that expect a throw
        // go on to use the same manager, and a handler left behind would record each later report
        // twice.
        struct Unsubscribe {
            MapDownloadManager& Manager;
            decltype(subscription) Subscription;
            ~Unsubscribe() { Manager.Progress -= Subscription; }
        } unsubscribe{manager, subscription};
        return RunUntilComplete(manager.DownloadAsync(Job(), token));
    }

    std::filesystem::path Download() { return Download(_manager); }

    TestFolders _folders;
    LoopbackHttpServer _server;
    // The argument is how long the manager waits for data before it calls the download stalled.
    // 200 ms keeps the stall test short; tests that need a longer wait build their own manager.
    MapDownloadManager _manager{200ms};
    std::vector<DownloadProgress> _reports;
    bool _reportsOnUiThread = true;
};

} // namespace

// With 1,000 bytes already on disk, a 206 must be appended and a 200 must replace them. The total
// is known only when the answer announces a length: for the 206 that is 1,000 kept plus 9,000
// sent, 10,000 in all. Without a length it is 0.
TEST_F(MapDownloadManagerTests, ResumeOffsetAndTotalByStatusAndLength)
{
    const std::string extract = Extract(10000);
    const struct {
        int Status;
        bool AnnounceLength;
        bool Appends;
        std::int64_t Total;
    } cases[] = {
        {206, true, true, 10000},
        {206, false, true, 0},
        {200, true, false, 10000},
        {200, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Status << (c.AnnounceLength ? " with length" : " without length"));
        _reports.clear();
        WritePartial(extract.substr(0, 1000));
        // The server's request list grows through all cases, so each case counts from here.
        const std::size_t before = _server.Requests().size();
        _server.Handle("/monaco-latest.osm.pbf", [&](const LoopbackRequest& request) {
            EXPECT_EQ(request.Range, "bytes=1000-");
            LoopbackResponse answer = c.Appends ? LoopbackResponse::PartOf(extract, 1000)
                                                : LoopbackResponse::Of(c.Status, extract);
            answer.AnnounceLength = c.AnnounceLength;
            // Pieces with pauses between them give the download time to report before the body is
            // complete: 9,000 bytes go out in three pieces, 10,000 in four.
            answer.PieceSize = 3000;
            answer.PieceInterval = 30ms;
            return answer;
        });

        EXPECT_EQ(Download(), FinalPath());
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing thousands of binary bytes,
        // which EXPECT_EQ would do.
        EXPECT_TRUE(Final() == extract);
        EXPECT_FALSE(std::filesystem::exists(PartialPath()));
        // A length or chunking says where the body ends: nothing more is asked.
        EXPECT_EQ(_server.Requests().size() - before, 1u);
        ASSERT_FALSE(_reports.empty());
        // On a resume the count includes the bytes already on disk, so even the first report lies
        // above 1,000. On a restart it counts from zero.
        EXPECT_GT(_reports.front().BytesReceived, c.Appends ? 1000 : 0);
        // Reported while the body still arrives, not only at its end; how many
        // pieces one report covers depends on the machine's load.
        EXPECT_LT(_reports.front().BytesReceived, 10000);
        EXPECT_EQ(_reports.back().BytesReceived, 10000);
        for (const DownloadProgress& report : _reports) {
            EXPECT_EQ(report.TotalBytes, c.Total);
            // Percent is received * 100 / total. With a total of 10,000 that is received / 100, so
            // 4,000 bytes give 40. An unknown total gives 0.
            EXPECT_NEAR(report.Percent, c.Total > 0 ? report.BytesReceived / 100.0 : 0.0, 1e-9);
        }
        EXPECT_TRUE(_reportsOnUiThread);
    }
}

// An empty partial file has nothing to continue, so it must be treated like a missing one: a range
// from byte 0 is not to be sent. The first download covers the missing file, the second the empty
// one.
TEST_F(MapDownloadManagerTests, RangeOnlyForANonEmptyPartialFile)
{
    const std::string extract = Extract(5000);
    _server.Serve("/monaco-latest.osm.pbf", LoopbackResponse::Of(200, extract));
    Download();
    WritePartial("");
    Download();
    const auto requests = _server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Range, std::nullopt);
    EXPECT_EQ(requests[1].Range, std::nullopt);
    EXPECT_TRUE(Final() == extract);
}

// An error answer has a body too, here "refused". It must reach neither the partial nor the final
// file, and the bytes already fetched must survive for a later try.
TEST_F(MapDownloadManagerTests, RefusedStatusWritesNothing)
{
    for (const int status : {403, 404, 429, 503}) {
        WritePartial("complete already");
        _server.Serve("/monaco-latest.osm.pbf", LoopbackResponse::Of(status, "refused"));
        try {
            Download();
            ADD_FAILURE() << status << " was taken for a download";
        } catch (const HttpStatusException& error) {
            EXPECT_EQ(error.StatusCode(), status);
            EXPECT_EQ(std::string(error.what()), "HTTP " + std::to_string(status));
        }
        EXPECT_EQ(Partial(), "complete already") << status;
        EXPECT_FALSE(std::filesystem::exists(FinalPath())) << status;
    }
}

TEST_F(MapDownloadManagerTests, EmptyBodyCompletesWithoutReports)
{
    _server.Serve("/monaco-latest.osm.pbf", LoopbackResponse::Of(200, ""));
    EXPECT_EQ(Download(), FinalPath());
    EXPECT_EQ(Final(), "");

    // The partial is already all ten bytes of the extract, so the part from offset 10 is empty.
    // The download still has to finish by moving the partial into place, over the empty file left
    // by the first half. No data arrived in either half, hence no reports.
    WritePartial("first part");
    _server.Serve("/monaco-latest.osm.pbf", LoopbackResponse::PartOf("first part", 10));
    EXPECT_EQ(Download(), FinalPath());
    EXPECT_EQ(Final(), "first part");
    EXPECT_TRUE(_reports.empty());
}

TEST_F(MapDownloadManagerTests, ExistingExtractIsReplaced)
{
    // The old content is longer on purpose: writing over it in place without shortening it would
    // leave its tail behind "new".
    TestFolders::Write(FinalPath(), "an older extract, longer than the new one");
    _server.Serve("/monaco-latest.osm.pbf", LoopbackResponse::Of(200, "new"));
    Download();
    EXPECT_EQ(Final(), "new");
}

TEST_F(MapDownloadManagerTests, BodyCutBeforeItsLengthFailsKeepsThePartialAndResumes)
{
    const std::string extract = Extract(20000);
    LoopbackResponse cut;
    cut.Body = extract.substr(0, 7000);
    // The server promises 20,000 bytes and ends after 7,000. The announced length is what reveals
    // the cut, and the 7,000 bytes stay as a valid start to resume from.
    cut.AnnouncedLength = 20000;
    _server.Serve("/monaco-latest.osm.pbf", cut);
    EXPECT_THROW(Download(), HttpRequestException);
    EXPECT_FALSE(std::filesystem::exists(FinalPath()));
    EXPECT_TRUE(Partial() == extract.substr(0, 7000));

    // The second download must ask from the partial's exact size. The joined file equals the
    // extract only if the remaining 13,000 bytes land right after the first 7,000.
    _server.Handle("/monaco-latest.osm.pbf", [&](const LoopbackRequest& request) {
        EXPECT_EQ(request.Range, "bytes=7000-");
        return LoopbackResponse::PartOf(extract, 7000);
    });
    Download();
    EXPECT_TRUE(Final() == extract);
}

TEST_F(MapDownloadManagerTests, APartialTheServerCannotContinueIsDroppedAndTheExtractFetchedOnce)
{
    // The partial of an older extract: the server's part does not start at
    // its end, or lies past the new extract's end, or is not said at all.
    const std::string newer = Extract(12000);
    // One repeated letter, so that any old byte left in the result differs visibly from the newer
    // extract.
    const std::string older(8000, 'o');
    const struct {
        const char* Name;
        std::function<LoopbackResponse()> Ranged;
    } cases[] = {
        {"part from elsewhere", [&] { return LoopbackResponse::PartOf(newer, 4000); }},
        {"part without its range", [&] { return LoopbackResponse::Of(206, newer.substr(8000)); }},
        {"416", [&] { return LoopbackResponse::Of(416, ""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(FinalPath());
        WritePartial(older);
        const std::size_t before = _server.Requests().size();
        // Answers by whether a range was asked for: the ranged request gets the case's unusable
        // answer, the plain one that must follow gets the whole extract. The two recorded requests
        // must come in that order.
        _server.Handle("/monaco-latest.osm.pbf", [&](const LoopbackRequest& request) {
            return request.Range ? c.Ranged() : LoopbackResponse::Of(200, newer);
        });
        EXPECT_EQ(Download(), FinalPath());
        EXPECT_TRUE(Final() == newer);
        const auto requests = _server.Requests();
        ASSERT_EQ(requests.size() - before, 2u);
        EXPECT_EQ(requests[before].Range, "bytes=8000-");
        EXPECT_EQ(requests[before + 1].Range, std::nullopt);
    }

    // Only once: a server that refuses the whole extract too fails the download.
    WritePartial(older);
    // Now the plain request is refused as well. The first 416 only drops the partial; the second
    // has no partial left to blame and must surface as an error, not start another round.
    _server.Serve("/monaco-latest.osm.pbf", LoopbackResponse::Of(416, ""));
    try {
        Download();
        ADD_FAILURE() << "a refused extract was taken for a download";
    } catch (const HttpStatusException& error) {
        EXPECT_EQ(error.StatusCode(), 416);
    }
}

// The answer to the follow-up range decides. A 416 or a 200 confirms the body only if it states a
// size equal to the bytes held, 12,000 here; a 206 that starts at 12,000 is appended. Whatever
// else comes back leaves the size unconfirmed, and then neither file may remain.
TEST_F(MapDownloadManagerTests, ABodyEndingWithItsConnectionIsWholeOnlyWhenTheServerConfirmsItsSize)
{
    // 12,000 bytes arrive without a length or chunking, and the connection
    // closes: the whole extract, or a cut one. The answer to the range from
    // their end tells.
    const std::string extract = Extract(20000);
    const std::string head = extract.substr(0, 12000);
    const auto closing = [](LoopbackResponse answer) {
        answer.AnnounceLength = false;
        answer.EndsAtClose = true;
        return answer;
    };
    const auto unsatisfiable = [](const std::string& range) {
        LoopbackResponse answer = LoopbackResponse::Of(416, "");
        if (!range.empty()) answer.Headers.emplace_back("Content-Range", range);
        return answer;
    };
    const struct {
        const char* Name;
        std::function<LoopbackResponse()> Ranged;
        std::optional<std::string> Whole; // none: unconfirmed
        bool AsksAgain = false;
    } cases[] = {
        {"416 of the size received", [&] { return unsatisfiable("bytes */12000"); }, head},
        {"416 of another size", [&] { return unsatisfiable("bytes */20000"); }, std::nullopt},
        {"416 without a size", [&] { return unsatisfiable(""); }, std::nullopt},
        {"206 of the rest", [&] { return LoopbackResponse::PartOf(extract, 12000); }, extract},
        {"206 of the rest, itself ending with its connection",
         [&] { return closing(LoopbackResponse::PartOf(extract, 12000)); }, extract, true},
        {"206 that brings none of its bytes",
         [&] {
             LoopbackResponse empty = LoopbackResponse::Of(206, "");
             empty.Headers.emplace_back("Content-Range", "bytes 12000-19999/20000");
             return closing(empty);
         },
         std::nullopt},
        {"206 from elsewhere", [&] { return LoopbackResponse::PartOf(extract, 8000); }, std::nullopt},
        {"200 of the size received", [&] { return LoopbackResponse::Of(200, head); }, head},
        {"200 of another size", [&] { return LoopbackResponse::Of(200, extract); }, std::nullopt},
        {"200 without a size", [&] { return closing(LoopbackResponse::Of(200, head)); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(FinalPath());
        const std::size_t before = _server.Requests().size();
        _server.Handle("/monaco-latest.osm.pbf", [&](const LoopbackRequest& request) {
            if (!request.Range) return closing(LoopbackResponse::Of(200, head));
            if (request.Range == "bytes=12000-") return c.Ranged();
            // Reached only when a continued body also ended with its connection: 12,000 + 8,000
            // bytes are held, the manager asks from 20,000, and this answer confirms that size.
            return unsatisfiable("bytes */20000");
        });
        try {
            EXPECT_EQ(Download(), FinalPath());
            EXPECT_TRUE(c.Whole) << "an unconfirmed body was taken for the extract";
        } catch (const UnconfirmedDownloadException& error) {
            EXPECT_FALSE(c.Whole) << "a confirmed body was refused";
            EXPECT_EQ(std::string(error.what()),
                      "The server did not give the size of the extract, so the download could not be checked.");
        }
        // Covers both outcomes: for a confirmed body the content must match, and for an
        // unconfirmed one Whole is nullopt, which equals Final() only if no final file exists.
        EXPECT_TRUE(Final() == c.Whole);
        EXPECT_FALSE(std::filesystem::exists(PartialPath()));
        const auto requests = _server.Requests();
        std::vector<std::optional<std::string>> ranges;
        for (std::size_t i = before; i < requests.size(); ++i) ranges.push_back(requests[i].Range);
        std::vector<std::optional<std::string>> asked{std::nullopt, "bytes=12000-"};
        // Continued without a length of its own, the rest is checked in turn.
        if (c.AsksAgain) asked.emplace_back("bytes=20000-");
        EXPECT_EQ(ranges, asked);
        if (c.Whole) continue;

        // The unconfirmed bytes are not resumed from: a retry fetches the whole extract.
        _server.Serve("/monaco-latest.osm.pbf", LoopbackResponse::Of(200, extract));
        EXPECT_EQ(Download(), FinalPath());
        EXPECT_TRUE(Final() == extract);
        EXPECT_EQ(_server.Requests().back().Range, std::nullopt);
    }
}

// The window has to start anew with each read. The body takes longer than the 2 s window in total,
// so a limit on the whole download would fail here. One report per byte gives four.
TEST_F(MapDownloadManagerTests, SlowButSteadyServerNeverStalls)
{
    // Four bytes a second apart under a window of two: the download outlasts
    // a window and no read comes near one, however busy the machine.
    MapDownloadManager manager(2s);
    LoopbackResponse slow;
    slow.Body = "PBF!";
    slow.PieceSize = 1;
    slow.PieceInterval = 1s;
    _server.Serve("/monaco-latest.osm.pbf", slow);
    Download(manager);
    EXPECT_EQ(Final(), "PBF!");
    EXPECT_EQ(_reports.size(), 4u);
}

TEST_F(MapDownloadManagerTests, ServerThatStopsSendingStallsAndKeepsThePartial)
{
    const std::string extract = Extract(30000);
    // Zero covers a server that hangs before the first byte of the body. The partial must then
    // exist and be empty, as a missing file would read as nullopt and not match the empty string.
    for (const std::size_t sent : {std::size_t(0), std::size_t(12000)}) {
        std::filesystem::remove(PartialPath());
        LoopbackResponse stuck;
        stuck.Body = extract;
        stuck.HangAfter = sent;
        _server.Serve("/monaco-latest.osm.pbf", stuck);
        try {
            Download();
            ADD_FAILURE() << "no stall after " << sent << " bytes";
        } catch (const DownloadStalledException& error) {
            // The text is compared literally though this manager waits only 200 ms, so the seconds
            // in it do not follow the constructor's argument.
            EXPECT_EQ(std::string(error.what()), "Download stalled — no data received for 10 seconds.");
        }
        EXPECT_TRUE(Partial() == extract.substr(0, sent)) << sent;
        EXPECT_FALSE(std::filesystem::exists(FinalPath()));
    }
}

TEST_F(MapDownloadManagerTests, CancelDuringAReadIsACancellationNotAStall)
{
    // The 10 s window is far longer than the 5 s allowed for the test, so an end within that limit
    // must come from the cancel and not from the stall timer.
    MapDownloadManager manager(10s);
    LoopbackResponse stuck;
    stuck.Body = Extract(30000);
    stuck.HangAfter = 5000;
    _server.Serve("/monaco-latest.osm.pbf", stuck);
    // Cancelled once the bytes before the hang are in the partial, so that the
    // cancel lands in the read that waits, however slow the machine.
    CancellationTokenSource cancel;
    const auto started = std::chrono::steady_clock::now();
    const auto subscription = manager.Progress += [&cancel](const DownloadProgress& progress) {
        if (progress.BytesReceived == 5000) cancel.CancelAfter(100ms);
    };
    EXPECT_THROW(Download(manager, cancel.Token()), OperationCanceledException);
    manager.Progress -= subscription;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_EQ(Partial()->size(), 5000u);
}

// The tick count tells whether the UI thread was free: the timer's handler runs there, and it can
// advance only while the download's blocking open happens elsewhere.
TEST_F(MapDownloadManagerTests, StorageThatBlocksDoesNotHoldTheUiThread)
{
    // A FIFO in the partial file's place: opening it for writing waits for a
    // reader, as slow storage would. The UI thread must go on meanwhile.
    _server.Serve("/monaco-latest.osm.pbf", LoopbackResponse::Of(200, Extract(100000)));
    // mkfifo does not create parent folders, and nothing has made the maps folder yet.
    std::filesystem::create_directories(_folders.Maps());
    ASSERT_EQ(::mkfifo(PartialPath().c_str(), 0644), 0);
    // Counted on the UI thread and read on the reader thread, hence atomic. The second starts at
    // -1, a value that fails the final check if it is never set.
    std::atomic<int> ticks = 0;
    std::atomic<int> ticksWhileBlocked = -1;
    Kelvane::Platform::DispatcherTimer timer;
    timer.SetInterval(20ms);
    timer.Tick += [&ticks] { ++ticks; };
    timer.Start();
    std::thread reader([this, &ticks, &ticksWhileBlocked] {
        std::this_thread::sleep_for(1s);
        // Must be taken before the open below, which releases the waiting writer. One second at 20
        // ms allows about 50 ticks; asking for 10 leaves room for a busy machine.
        ticksWhileBlocked = ticks.load();
        const int fd = ::open(PartialPath().c_str(), O_RDONLY);
        char buffer[4096];
        // Reads until the writer closes its end. The body can be larger than a pipe's buffer, so a
        // reader that stopped early could leave the writer waiting.
        while (fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0) {
        }
        if (fd >= 0) ::close(fd);
    });
    try {
        Download();
    } catch (const std::exception&) {
        // A FIFO cannot be emptied: what matters is the wait before.
    }
    // The reader holds references to the counters on this stack, so it must finish before they are
    // read for the last time and go out of scope.
    reader.join();
    timer.Stop();
    EXPECT_GE(ticksWhileBlocked.load(), 10);
}

// Both jobs must be turned down before any network traffic: one has no address, the other a file
// name that would climb out of the maps folder.
TEST_F(MapDownloadManagerTests, JobsThatCannotBeDownloaded)
{
    MapRegion noAddress = Job();
    noAddress.Url.reset();
    EXPECT_THROW(RunUntilComplete(_manager.DownloadAsync(noAddress, {})), std::invalid_argument);
    MapRegion escaping = Job();
    escaping.FileName = "../escape.osm.pbf";
    EXPECT_THROW(RunUntilComplete(_manager.DownloadAsync(escaping, {})), std::invalid_argument);
    EXPECT_TRUE(_server.Requests().empty());
}

TEST_F(MapDownloadManagerTests, PathsOfTheExtractAndTheDatabase)
{
    // Looking for an extract must not create the maps folder, whereas asking for the database path
    // does create it, though not the database file itself.
    EXPECT_EQ(RunUntilComplete(_manager.GetExistingMapPath(Job())), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(_folders.Maps()));

    MapRegion job = Job();
    // The database is named after the group and not the region: the job's Id is still
    // "europe/monaco", yet the file is "us%2Falaska.osm.db". Regions that share a group therefore
    // get the same database path.
    job.Group = "us/alaska";
    EXPECT_EQ(RunUntilComplete(_manager.GetDatabasePath(job)), _folders.Maps() / "us%2Falaska.osm.db");
    EXPECT_TRUE(std::filesystem::is_directory(_folders.Maps()));
    EXPECT_FALSE(std::filesystem::exists(_folders.Maps() / "us%2Falaska.osm.db"));
    EXPECT_EQ(RunUntilComplete(_manager.GetExistingMapPath(Job())), std::nullopt);

    TestFolders::Write(FinalPath(), "extract");
    EXPECT_EQ(RunUntilComplete(_manager.GetExistingMapPath(Job())), FinalPath());
}

// The kind of exception decides the extract's fate. An extract cut short becomes the partial
// again, so that a download can continue it; malformed or corrupt data is deleted, as keeping it
// would only repeat the failure. Size limits, full storage and cancellation say nothing against
// the file, so it stays.
TEST_F(MapDownloadManagerTests, AFailedImportKeepsItsExtractUnlessTheFileIsAtFault)
{
    using Kelvane::Pbf::IncompleteExtractException;
    using Kelvane::Pbf::InflateException;
    using Kelvane::Pbf::PbfFormatException;
    enum class Fate { Kept, BackToPartial, Deleted };
    const struct {
        const char* Name;
        std::exception_ptr Failure;
        Fate Expected;
    } cases[] = {
        {"cut short", std::make_exception_ptr(IncompleteExtractException()), Fate::BackToPartial},
        {"malformed", std::make_exception_ptr(PbfFormatException("VarInt too long")), Fate::Deleted},
        {"no map data", std::make_exception_ptr(PbfFormatException("The extract holds no map data.")), Fate::Deleted},
        {"corrupt blob", std::make_exception_ptr(InflateException("Corrupt deflate data")), Fate::Deleted},
        {"too large", std::make_exception_ptr(std::runtime_error("The extract is too large to import")), Fate::Kept},
        {"storage",
         std::make_exception_ptr(std::filesystem::filesystem_error(
             "Cannot write", std::make_error_code(std::errc::no_space_on_device))),
         Fate::Kept},
        {"cancel", std::make_exception_ptr(OperationCanceledException()), Fate::Kept},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(PartialPath());
        TestFolders::Write(FinalPath(), "extract");
        MapDownloadManager::KeepOrDropFailedExtract(FinalPath(), c.Failure);
        // Turns "should exist" into the expected content. A file that was moved must hold the same
        // bytes, not merely exist under the other name.
        const auto expected = [](bool there) { return there ? std::optional<std::string>("extract") : std::nullopt; };
        EXPECT_EQ(Final(), expected(c.Expected == Fate::Kept)) << c.Name;
        EXPECT_EQ(Partial(), expected(c.Expected == Fate::BackToPartial)) << c.Name;
    }
}

TEST(MapRegionTests, JobFromACatalogueRegion)
{
    GeofabrikRegion region;
    region.Id = "us/alaska";
    region.Name = "Alaska";
    region.PbfUrl = "https://download.geofabrik.de/north-america/us/alaska-latest.osm.pbf";
    const MapRegion job = MapRegion::FromGeofabrikRegion(region);
    EXPECT_EQ(job.Id, "us/alaska");
    EXPECT_EQ(job.Name, "Alaska");
    EXPECT_EQ(job.Url, region.PbfUrl);
    EXPECT_EQ(job.FileName, "us%2Falaska.osm.pbf");
    EXPECT_EQ(job.Group, "");
    // A region without an extract address gives a job without a Url, the kind that DownloadAsync
    // rejects with invalid_argument.
    EXPECT_EQ(MapRegion::FromGeofabrikRegion(GeofabrikRegion{"monaco", "Monaco", {}, {}, {}, 0, 0, 0, 0, false}).Url,
              std::nullopt);
}

// A total of zero or below counts as unknown. Without that rule, 5,000 of 0 would divide by zero
// and 5,000 of -1 would give a negative percentage.
TEST(DownloadProgressTests, NoPercentWithoutATotal)
{
    EXPECT_EQ(DownloadProgress(5000, 0).Percent, 0.0);
    EXPECT_EQ(DownloadProgress(5000, -1).Percent, 0.0);
}
