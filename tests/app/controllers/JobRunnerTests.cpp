/*
 * Takes single jobs through download, import and opening against a loopback catalogue, and checks
 * what the user and the disk are left with. A test first scripts the catalogue's answer, or writes
 * the extract to disk so that the job goes straight to the import. It then starts the job and runs
 * the main loop until the overlay, a file or a held opening shows the moment it wants. After
 * acting there, it waits for the job's end before it judges texts, files, records and the shown
 * map, since these still change while the job runs.
 */
#include "JobRunnerTest.h"

#include "HeldOpening.h"

#include "app/controllers/JobRunnerProbe.h"
#include "data/InterruptedImport.h"
#include "data/MapQuality.h"
#include "support/DatabaseDigest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <vector>

namespace Kelvane::Testing {
namespace {

using namespace std::chrono_literals;
using Data::MapQuality;
using View = JobRunner::View;

class JobRunnerSingleTest : public JobRunnerTest {
protected:
    // The extract in pieces, so that a test sees the download under way.
    void ServeSlowly(const std::string& id, const std::string& bytes, std::size_t piece,
                     std::chrono::milliseconds interval)
    {
        // The catalogue calls this for a request, long after ServeSlowly has returned, so both
        // settings are captured by value.
        _catalogue->ServeExtract(id, bytes, [piece, interval](LoopbackResponse& answer, const LoopbackRequest&, int) {
            answer.PieceSize = piece;
            answer.PieceInterval = interval;
        });
    }
};

TEST_F(JobRunnerSingleTest, AfterACancelTheActiveMapIsDrawnAgain)
{
    // Cancelled while downloading, and while importing.
    ServeSlowly("liechtenstein", _liechtenstein, 32 * 1024, 20ms);
    // Gives the runner an active map to come back to, which ExpectMonacoShown checks at the end of
    // each pass.
    StartOnMonaco();
    for (const bool duringImport : {false, true}) {
        SCOPED_TRACE(duringImport ? "import" : "download");
        // With the whole extract already on disk the second pass has nothing to download and
        // reaches the import at once.
        if (duringImport) WriteBytes(Extract("liechtenstein"), _liechtenstein);
        DownloadRegion("liechtenstein");
        if (duringImport) {
            ASSERT_TRUE(IterateUntil([&] { return Overlay().Title.starts_with("Import"); }));
        } else {
            // A partial with bytes in it proves that the transfer has begun; a cancel before that
            // would test a job that had not yet written anything.
            ASSERT_TRUE(IterateUntil([&] { return Size(Partial("liechtenstein")) > 0; }));
        }
        ClickCancel();
        ASSERT_TRUE(WaitForJobEnd());
        EXPECT_EQ(Overlay().Status, "Cancelled.");
        EXPECT_FALSE(std::filesystem::exists(Partial("liechtenstein")));
        // A cancel takes the finished extract away as well as the partial, so in the import pass
        // the file written above must be gone too. Abandon, tested further down, keeps it.
        EXPECT_FALSE(std::filesystem::exists(Extract("liechtenstein")));
        ExpectMonacoShown();
        EXPECT_FALSE(InstalledMapRecords::LoadInstalledRegions().Contains("liechtenstein"));
    }
}

TEST_F(JobRunnerSingleTest, ADamagedExtractIsDeletedSoThatTheNextTryDownloadsItAgain)
{
    // Not an extract at all, then the real one.
    const std::string damaged(300000, '\x5A');
    // The request number counts from 1 for this extract. The callback holds the damaged bytes by
    // reference, so they have to live until the first request is answered.
    _catalogue->ServeExtract("liechtenstein", _liechtenstein,
                             [&](LoopbackResponse& answer, const LoopbackRequest&, int number) {
                                 // Replaces the prepared answer as a whole, status and body. Later
                                 // requests fall through and get the real extract.
                                 if (number == 1) answer = LoopbackResponse::Of(200, damaged);
                             });
    StartOnMonaco();
    DownloadRegion("liechtenstein", MapQuality::Low);
    ASSERT_TRUE(WaitForJobStart());
    ASSERT_TRUE(WaitForJobEnd());
    // The download went well; the file it brought is no extract.
    EXPECT_EQ(Overlay().Title, "Import failed");
    EXPECT_TRUE(Overlay().Status.starts_with("Import failed: ")) << Overlay().Status;
    EXPECT_TRUE(Overlay().RetryShown);
    // If the damaged file stayed, the next try would find an extract on disk and fail on the same
    // bytes again without asking the server.
    EXPECT_FALSE(std::filesystem::exists(Extract("liechtenstein")));
    EXPECT_FALSE(std::filesystem::exists(Partial("liechtenstein")));
    EXPECT_FALSE(InstalledMapRecords::LoadInstalledRegions().Contains("liechtenstein"));

    // Closed, the map that was active before is back.
    _views.clear();
    // The job is over, so this click closes the overlay. The views were cleared just before it, so
    // a view seen below can only come from the closing.
    ClickCancel();
    ASSERT_TRUE(IterateUntil([&] { return LastView().has_value(); }));
    ExpectMonacoShown();

    // Asked for again, the whole extract is fetched and imported.
    std::filesystem::remove(MapFile("liechtenstein"));
    // Any map file was removed just above, so the map found active at the end must come from this
    // second job.
    DownloadRegion("liechtenstein", MapQuality::Low);
    ASSERT_TRUE(WaitForJobStart());
    ASSERT_TRUE(WaitForJobEnd());
    const auto requests = _catalogue->ExtractRequests("liechtenstein");
    // One request from the failed job and one from this one: the second job did go back to the
    // server.
    ASSERT_EQ(requests.size(), 2u);
    // A request without a range asks for the whole file, so nothing of the damaged download was
    // taken up again.
    EXPECT_FALSE(requests[1].Range.has_value());
    EXPECT_EQ(_map->ActiveMapId(), "liechtenstein");
    EXPECT_TRUE(InstalledMapRecords::LoadInstalledRegions().Contains("liechtenstein"));
}

TEST_F(JobRunnerSingleTest, AnEmptyDownloadIsNoMapAndRetryFetchesTheExtractAgain)
{
    // The first answer is a success with an empty body, so the transfer itself has nothing to
    // complain of and it is the import that has to notice.
    _catalogue->ServeExtract("liechtenstein", _liechtenstein,
                             [&](LoopbackResponse& answer, const LoopbackRequest&, int number) {
                                 if (number == 1) answer = LoopbackResponse::Of(200, "");
                             });
    StartOnMonaco();
    DownloadRegion("liechtenstein", MapQuality::Low);
    ASSERT_TRUE(WaitForJobStart());
    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_EQ(Overlay().Title, "Import failed");
    EXPECT_EQ(Overlay().Status, "Import failed: The extract holds no map data.");
    EXPECT_TRUE(Overlay().RetryShown);
    EXPECT_FALSE(std::filesystem::exists(Extract("liechtenstein")));
    EXPECT_FALSE(std::filesystem::exists(MapFile("liechtenstein")));
    EXPECT_FALSE(InstalledMapRecords::LoadInstalledRegions().Contains("liechtenstein"));
    // Neither the region nor a map name may be recorded, or the list of maps would offer one that
    // has no file.
    EXPECT_EQ(InstalledMapRecords::LoadMapNames().Find("liechtenstein"), nullptr);
    EXPECT_EQ(_map->ActiveMapId(), "monaco");

    // Retry names no region: the runner still holds the failed job and runs that one again.
    Retry();
    ASSERT_TRUE(WaitForJobStart());
    ASSERT_TRUE(WaitForJobEnd());
    const auto requests = _catalogue->ExtractRequests("liechtenstein");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[1].Range.has_value());
    EXPECT_EQ(_map->ActiveMapId(), "liechtenstein");
    EXPECT_TRUE(InstalledMapRecords::LoadInstalledRegions().Contains("liechtenstein"));
}

TEST_F(JobRunnerSingleTest, AnExtractCutShortIsKeptAsThePartialThatRetryResumes)
{
    // The server's first answer ends inside a block, though it says it is whole.
    static constexpr std::size_t cut = 1500000;
    _catalogue->ServeExtract("liechtenstein", _liechtenstein,
                             [&](LoopbackResponse& answer, const LoopbackRequest&, int number) {
                                 // The length that goes with this answer is that of the shortened
                                 // body, so the client sees a complete transfer of 1500000 bytes
                                 // and the cut comes to light in the import.
                                 if (number == 1) answer = LoopbackResponse::Of(200, _liechtenstein.substr(0, cut));
                             });
    StartOnMonaco();
    DownloadRegion("liechtenstein", MapQuality::Low);
    ASSERT_TRUE(WaitForJobStart());
    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_TRUE(Overlay().RetryShown);
    EXPECT_FALSE(std::filesystem::exists(Extract("liechtenstein")));
    // The bytes that did arrive are good as far as they go, so the file loses its place as the
    // extract but stays as the partial, at its full 1500000 bytes.
    EXPECT_EQ(Size(Partial("liechtenstein")), static_cast<std::int64_t>(cut));
    EXPECT_FALSE(InstalledMapRecords::LoadInstalledRegions().Contains("liechtenstein"));
    EXPECT_EQ(_map->ActiveMapId(), "monaco");
    EXPECT_EQ(LastView(), View::ActiveMap);
    EXPECT_NE(_map->Renderer(), nullptr);

    Retry();
    ASSERT_TRUE(WaitForJobStart());
    ASSERT_TRUE(WaitForJobEnd());
    const auto requests = _catalogue->ExtractRequests("liechtenstein");
    ASSERT_EQ(requests.size(), 2u);
    // The partial holds bytes 0 to 1499999, so the retry asks for "bytes=1500000-", an open range
    // from the next byte to the end.
    EXPECT_EQ(requests[1].Range, "bytes=" + std::to_string(cut) + "-");
    // Comparing the whole content shows that the resumed part was joined on at the right byte,
    // with no gap and no overlap. It also shows that a successful import leaves the extract on
    // disk.
    EXPECT_EQ(ReadBytes(Extract("liechtenstein")), _liechtenstein);
    EXPECT_EQ(_map->ActiveMapId(), "liechtenstein");
    EXPECT_FALSE(Overlay().Visible);
    EXPECT_TRUE(InstalledMapRecords::LoadInstalledRegions().Contains("liechtenstein"));
}

TEST_F(JobRunnerSingleTest, AnExtractCutAtABlockWithoutALengthIsNotInstalledAndRetryFetchesItWhole)
{
    // The connection closes between two blocks of a body sent with no length
    // and no chunking, and the server ignores the range that would tell.
    static constexpr std::size_t cut = 1913944;
    // The cut lies between two blocks, so the shortened file reads as a well-formed extract and
    // the import could not tell that data is missing. The missing length has to be the reason to
    // refuse it.
    _catalogue->ServeExtract("liechtenstein", _liechtenstein,
                             [&](LoopbackResponse& answer, const LoopbackRequest&, int number) {
                                 // Both the download and the range request that follows it get the
                                 // shortened body; the third request, from Retry, gets the real
                                 // one.
                                 if (number > 2) return;
                                 answer = LoopbackResponse::Of(200, _liechtenstein.substr(0, cut));
                                 answer.AnnounceLength = false;
                                 // With no length announced, the closing of the connection is the
                                 // one sign of the body's end, and it looks the same whether or
                                 // not everything was sent.
                                 answer.EndsAtClose = true;
                             });
    StartOnMonaco();
    DownloadRegion("liechtenstein", MapQuality::Low);
    ASSERT_TRUE(WaitForJobStart());
    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_EQ(Overlay().Status, "The server did not give the size of the "
                                "extract, so the download could not be checked.");
    EXPECT_TRUE(Overlay().RetryShown);
    EXPECT_FALSE(std::filesystem::exists(Extract("liechtenstein")));
    // Unlike the extract cut inside a block, nothing is kept here, which is why the retry below
    // starts from the first byte.
    EXPECT_FALSE(std::filesystem::exists(Partial("liechtenstein")));
    EXPECT_FALSE(std::filesystem::exists(MapFile("liechtenstein")));
    EXPECT_FALSE(InstalledMapRecords::LoadInstalledRegions().Contains("liechtenstein"));
    EXPECT_EQ(_map->ActiveMapId(), "monaco");
    EXPECT_EQ(LastView(), View::ActiveMap);
    EXPECT_NE(_map->Renderer(), nullptr);

    Retry();
    ASSERT_TRUE(WaitForJobStart());
    ASSERT_TRUE(WaitForJobEnd());
    const auto requests = _catalogue->ExtractRequests("liechtenstein");
    // The three requests are the download, the question for what lies past byte 1913944, and the
    // retry. The second was answered with status 200 and the same body instead of a partial
    // answer, so it settled nothing.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].Range, "bytes=" + std::to_string(cut) + "-");
    EXPECT_FALSE(requests[2].Range.has_value());
    EXPECT_EQ(ReadBytes(Extract("liechtenstein")), _liechtenstein);
    EXPECT_EQ(_map->ActiveMapId(), "liechtenstein");
    EXPECT_TRUE(InstalledMapRecords::LoadInstalledRegions().Contains("liechtenstein"));
}

TEST_F(JobRunnerSingleTest, AFailedFirstImportLeavesNoMapBehind)
{
    // An extract on disk that ends inside a block: the import fails in its first pass.
    WriteBytes(Extract("liechtenstein"), std::string_view(_liechtenstein).substr(0, 1000000));
    // No map was opened before this, so there is none to fall back to, and the checks below can
    // ask for no open database and no map names at all.
    DownloadRegion("liechtenstein");
    ASSERT_TRUE(WaitForJobEnd());

    EXPECT_EQ(Overlay().Title, "Import failed");
    EXPECT_EQ(Overlay().Status, "Import failed: The extract is incomplete: it ends inside a block.");
    EXPECT_TRUE(Overlay().RetryShown);
    // SQLite keeps "-wal" and "-shm" files beside a database in write-ahead mode. They and the
    // import's marker have to go with it, or a later map of the same name would meet them.
    const std::filesystem::path database = Maps() / "liechtenstein.osm.db";
    for (const char* suffix : {"", "-wal", "-shm", Data::InterruptedImport::MarkerSuffix})
        EXPECT_FALSE(std::filesystem::exists(database.string() + suffix)) << suffix;
    EXPECT_EQ(_map->Database(), nullptr);
    EXPECT_TRUE(InstalledMapRecords::LoadMapNames().Empty());
    EXPECT_FALSE(InstalledMapRecords::LoadInstalledRegions().Contains("liechtenstein"));
}

TEST_F(JobRunnerSingleTest, ClosingTheWindowDuringTheImportKeepsTheExtract)
{
    WriteBytes(Extract("liechtenstein"), _liechtenstein);
    DownloadRegion("liechtenstein");
    ASSERT_TRUE(IterateUntil([&] { return Overlay().Title.starts_with("Import"); }));
    // Abandon ends the job as a cancel does, but the user has not turned the map down, so the
    // extract is kept for another try.
    _runner->Abandon();
    ASSERT_TRUE(WaitForJobEnd());
    // The size is compared, not just the presence, so that a shortened file would fail too.
    EXPECT_EQ(Size(Extract("liechtenstein")), static_cast<std::int64_t>(_liechtenstein.size()));
}

// A slow disk, for every SQLite connection the process opens while it is
// in scope: each thousand steps of the virtual machine take a millisecond.
class SlowSqlite {
public:
    // SQLite calls a registered extension for each connection opened from now on; those already
    // open stay fast. The cast is needed because the registration takes a plain void function,
    // while SQLite passes the three arguments that Watch declares.
    SlowSqlite() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(Watch)); }
    // Takes the registration back so that later tests run at full speed. Connections opened
    // meanwhile keep their handler until they close.
    ~SlowSqlite() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(Watch)); }
    // A copy's destructor would take the registration away while the first object is still in
    // scope.
    SlowSqlite(const SlowSqlite&) = delete;
    SlowSqlite& operator=(const SlowSqlite&) = delete;

private:
    static int Watch(sqlite3* connection, char**, const sqlite3_api_routines*)
    {
        // SQLite calls the handler about every 1000 virtual machine steps, so a statement of one
        // million steps is held up for at least a second, time enough to catch the index build.
        sqlite3_progress_handler(
            connection, 1000,
            [](void*) {
                std::this_thread::sleep_for(1ms);
                // Zero lets the statement go on; any other value would interrupt it.
                return 0;
            },
            nullptr);
        // An error returned here would make the opening of the connection itself fail.
        return SQLITE_OK;
    }
};

TEST_F(JobRunnerSingleTest, ACancelWhileTheIndexesAreBuiltEndsTheJobAsACancel)
{
    StartOnMonaco();
    // Taken before any job, so that both passes are measured against the untouched Monaco map.
    const std::string monaco = DatabaseDigest(MapFile("monaco"));
    WriteBytes(Extract("liechtenstein"), _liechtenstein);
    // Into a map of its own, then into Monaco's, whose copy is built into and thrown away.
    for (const char* group : {"liechtenstein", "monaco"}) {
        SCOPED_TRACE(group);
        // Has to exist before the job starts, because it slows just the connections opened after
        // it. It ends with the pass.
        SlowSqlite slow;
        Download::MapRegion job = Job("liechtenstein");
        // The group names the map that the region is imported into. The job is then set by hand,
        // and Retry runs it as if it had failed before.
        job.Group = group;
        _runner->SetCurrentJob(job);
        Retry();
        ASSERT_TRUE(IterateUntil([&] { return Overlay().Title == "Building Index..."; }, Bound));
        ClickCancel();
        // The clock starts at the click, so the ten seconds measure how soon the build gives way
        // and not how long it had been running.
        const auto clicked = std::chrono::steady_clock::now();
        ASSERT_TRUE(WaitForJobEnd());
        EXPECT_LT(std::chrono::steady_clock::now() - clicked, 10s);
        EXPECT_EQ(Overlay().Status, "Cancelled.");
        EXPECT_FALSE(InstalledMapRecords::LoadInstalledRegions().Contains("liechtenstein"));
        EXPECT_FALSE(std::filesystem::exists(MapFile("liechtenstein")));
        EXPECT_EQ(DatabaseDigest(MapFile("monaco")), monaco);
        ExpectMonacoShown();
        // The cancel deleted the extract, so the next pass needs it written again to start at the
        // import.
        WriteBytes(Extract("liechtenstein"), _liechtenstein);
    }
}

TEST_F(JobRunnerSingleTest, ACancelAfterTheImportFinishedSaysSo)
{
    WriteBytes(Extract("liechtenstein"), _liechtenstein);
    DownloadRegion("liechtenstein");
    // The import's last report comes once the map has been replaced; the
    // runner then records and opens it.
    ASSERT_TRUE(IterateUntil([&] { return Overlay().Detail.starts_with("Done: "); }, Bound));
    // The click must still meet a running job; after the end it would merely close the overlay.
    ASSERT_TRUE(_runner->IsRunning());
    ClickCancel();
    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_EQ(Overlay().Status, "The import had already finished.");
    // The cancel came too late to undo anything, so the new map is recorded, opened and drawn, and
    // the overlay stays to say why.
    EXPECT_EQ(_map->ActiveMapId(), "liechtenstein");
    EXPECT_TRUE(InstalledMapRecords::LoadInstalledRegions().Contains("liechtenstein"));
    EXPECT_EQ(LastView(), View::ImportedMap);
    EXPECT_NE(_map->Renderer(), nullptr);
    ASSERT_NE(_map->Database(), nullptr);
    EXPECT_EQ(_map->Database()->Path(), MapFile("liechtenstein"));
    EXPECT_TRUE(Overlay().Visible);
    EXPECT_EQ(Overlay().CancelLabel, "Close");
    ClickCancel();
    EXPECT_TRUE(IterateUntil([&] { return !Overlay().Visible; }));
}

TEST_F(JobRunnerSingleTest, ASwitchWhileTheImportedMapOpensEndsTheJobWithoutShowingIt)
{
    StartOnMonaco();
    WriteBytes(Extract("liechtenstein"), _liechtenstein);
    // Set up before the job, so that the job's opening of this file runs into it and stays there
    // until Release.
    HeldOpening held(MapFile("liechtenstein"));
    DownloadRegion("liechtenstein");
    // The import is over and recorded; the runner is opening its map.
    ASSERT_TRUE(IterateUntil([&] { return held.Arrived(); }, Bound));
    Platform::Task<OpenMapController::OpenResult> switching = _map->SwitchToMap("monaco");
    // Lets the switch get as far as it can while the opening is held, so that it has overtaken the
    // job before Release lets the opening go on.
    Drain();
    held.Release();
    ASSERT_TRUE(WaitForJobEnd());
    ASSERT_TRUE(IterateUntil([&] { return switching.IsCompleted() && _map->IsIdle(); }));
    EXPECT_EQ(switching.GetResult().Outcome, OpenMapController::OpenOutcome::Opened);

    // The runner reports no view of its own, since that would draw the page for a map that is no
    // longer the chosen one.
    EXPECT_TRUE(_views.empty());
    EXPECT_EQ(_map->ActiveMapId(), "monaco");
    ASSERT_NE(_map->Database(), nullptr);
    EXPECT_EQ(_map->Database()->Path(), MapFile("monaco"));
    EXPECT_FALSE(Overlay().Visible);
    EXPECT_FALSE(Overlay().CancelShown);
    // Losing the race concerns what is shown; the import itself is complete and stays recorded.
    EXPECT_TRUE(InstalledMapRecords::LoadInstalledRegions().Contains("liechtenstein"));
}

TEST_F(JobRunnerSingleTest, RefusedAndBrokenDownloadsShowTheirTexts)
{
    // Statuses 403, 404, 429 and 503 have their own texts. The other server errors, here 500 and
    // 599, share one that carries the number, and 418 stands for the remaining refusals.
    const struct {
        int Status;
        bool CutShort; // the body ends before its announced length
        std::string Text;
    } cases[] = {
        {403, false, "Download blocked (403 Forbidden). The server refused the request."},
        {404, false,
         "File not found on server (404). The map may have moved or been "
         "renamed."},
        {429, false, "Too many requests (429). Please wait a moment and retry."},
        {503, false, "Server unavailable (503). Please try again later."},
        {500, false, "The server failed (HTTP 500). Please try again later."},
        {599, false, "The server failed (HTTP 599). Please try again later."},
        {418, false, "Download failed (HTTP 418). Please check your connection and retry."},
        {200, true, "Download failed. Please check your internet connection and retry."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Status);
        _catalogue->ServeExtract("monaco", _monaco, [&c](LoopbackResponse& answer, const LoopbackRequest&, int) {
            // Just the status changes and the body is still the real extract, so the check for the
            // file below also shows that the body of a refusal is not kept as an extract.
            answer.Status = c.Status;
            // Announces twice what is sent, for example 2000 bytes for a body of 1000, so the
            // connection ends before the promised length.
            if (c.CutShort) answer.AnnouncedLength = static_cast<std::int64_t>(answer.Body.size()) * 2;
        });
        DownloadRegion("monaco");
        ASSERT_TRUE(WaitForJobEnd());
        EXPECT_EQ(Overlay().Status, c.Text);
        EXPECT_EQ(Overlay().Detail, "");
        EXPECT_TRUE(Overlay().RetryShown);
        EXPECT_TRUE(Overlay().Visible);
        EXPECT_FALSE(std::filesystem::exists(Extract("monaco")));

        // The overlay covers the page: Close leads back to it.
        EXPECT_TRUE(Overlay().CancelShown);
        EXPECT_EQ(Overlay().CancelLabel, "Close");
        ClickCancel();
        EXPECT_FALSE(Overlay().Visible);
        // The label goes back so that the next job's button offers a cancel again.
        EXPECT_EQ(Overlay().CancelLabel, "Cancel");
        EXPECT_EQ(LastView(), View::Browser);
    }
}

TEST_F(JobRunnerSingleTest, OnlyOneJobRunsAtATime)
{
    // Pieces of 32768 bytes every 20 ms make about 1.6 MB a second, so the download is still
    // running when the other starts are tried.
    ServeSlowly("liechtenstein", _liechtenstein, 32 * 1024, 20ms);
    DownloadRegion("liechtenstein");
    ASSERT_TRUE(IterateUntil([&] { return Size(Partial("liechtenstein")) > 0; }));
    // Taken before the other starts: had one of them cancelled the running job to take its place,
    // this token would show it.
    const auto token = JobRunnerProbe{*_runner}.Cancellation()->Token();
    // Another download, a batch and a Retry meanwhile start nothing and keep the running job.
    DownloadRegion("monaco");
    DownloadAll("great-britain");
    Retry();
    EXPECT_EQ(_runner->CurrentJob()->Id, "liechtenstein");
    EXPECT_FALSE(token.IsCancellationRequested());
    // Ends the slow download early; the requests are counted after that, when nothing more can be
    // started by it.
    ClickCancel();
    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_TRUE(_catalogue->ExtractRequests("monaco").empty());
    EXPECT_TRUE(_catalogue->ExtractRequests("england").empty());
}

} // namespace
} // namespace Kelvane::Testing
