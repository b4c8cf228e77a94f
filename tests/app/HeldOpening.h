#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace Kelvane::Testing {

// Holds the first connection opened on one map file off the test's thread
// until let go, so that a test can act while that opening runs.
class HeldOpening {
public:
    explicit HeldOpening(std::filesystem::path path)
    {
        const std::lock_guard lock(Mutex());
        State() = {std::move(path), std::this_thread::get_id()};
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(Watch));
    }
    ~HeldOpening()
    {
        Release();
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(Watch));
    }
    HeldOpening(const HeldOpening&) = delete;
    HeldOpening& operator=(const HeldOpening&) = delete;

    bool Arrived() const
    {
        const std::lock_guard lock(Mutex());
        return State().Arrived;
    }
    void Release()
    {
        const std::lock_guard lock(Mutex());
        State().Released = true;
        Released().notify_all();
    }

private:
    struct Held {
        std::filesystem::path Path;
        std::thread::id TestThread;
        bool Arrived = false;
        bool Released = false;
    };
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::condition_variable& Released()
    {
        static std::condition_variable released;
        return released;
    }
    static Held& State()
    {
        static Held held;
        return held;
    }
    static int Watch(sqlite3* connection, char**, const sqlite3_api_routines*)
    {
        const char* name = sqlite3_db_filename(connection, "main");
        std::unique_lock lock(Mutex());
        Held& held = State();
        std::error_code error;
        if (held.Arrived || std::this_thread::get_id() == held.TestThread || name == nullptr ||
            !std::filesystem::equivalent(name, held.Path, error)) {
            return SQLITE_OK;
        }
        held.Arrived = true;
        Released().wait(lock, [&held] { return held.Released; });
        return SQLITE_OK;
    }
};

} // namespace Kelvane::Testing
