#include "platform/app/detail/SleepMonitor.h"
#include "support/GtkTest.h"
#include "support/dbus/DbusMock.h"
#include "support/dbus/PrivateBus.h"

#include <giomm/init.h>
#include <gtest/gtest.h>

#include <functional>

namespace Kelvane::Platform::Detail {
namespace {

using Kelvane::Testing::DbusMock;
using Kelvane::Testing::IterateUntil;
using Kelvane::Testing::PrivateBus;

constexpr const char* Logind = "org.freedesktop.login1";
constexpr const char* ManagerPath = "/org/freedesktop/login1";
constexpr const char* ManagerInterface = "org.freedesktop.login1.Manager";

int Inhibitors()
{
    GVariant* answer = PrivateBus::Get().Call(Logind, ManagerPath, ManagerInterface, "ListInhibitors", nullptr);
    GVariant* list = g_variant_get_child_value(answer, 0);
    const int count = static_cast<int>(g_variant_n_children(list));
    g_variant_unref(list);
    g_variant_unref(answer);
    return count;
}

void PrepareForSleep(bool sleeping)
{
    PrivateBus::Get().CallVoid(Logind, ManagerPath, DbusMock::MockInterface, "EmitSignal",
                               g_variant_new_parsed("(%s, 'PrepareForSleep', 'b', [<%b>])", ManagerInterface,
                                                    static_cast<gboolean>(sleeping)));
}

TEST(SleepMonitorTest, SleepWaitsForTheSuspendWorkAndWakeResumes)
{
    Gio::init();
    DbusMock logind(Logind, DbusMock::TemplateArguments("logind"));
    int suspends = 0;
    int resumes = 0;
    std::function<void()> finish;
    SleepMonitor monitor(
        [&](std::function<void()> done) {
            ++suspends;
            finish = std::move(done);
        },
        [&] { ++resumes; });

    // A delay lock is held from the start, so that sleep waits for the page.
    ASSERT_TRUE(IterateUntil([] { return Inhibitors() == 1; }));
    PrepareForSleep(true);
    ASSERT_TRUE(IterateUntil([&] { return suspends == 1; }));
    EXPECT_EQ(Inhibitors(), 1) << "held until the suspend work is done";
    finish();
    EXPECT_TRUE(IterateUntil([] { return Inhibitors() == 0; }));

    PrepareForSleep(false);
    ASSERT_TRUE(IterateUntil([&] { return resumes == 1; }));
    EXPECT_TRUE(IterateUntil([] { return Inhibitors() == 1; })) << "taken again for the next sleep";
    EXPECT_EQ(suspends, 1);
}

TEST(SleepMonitorTest, WithoutLogindNothingHappens)
{
    Gio::init();
    PrivateBus::Get();
    int calls = 0;
    {
        SleepMonitor monitor([&](std::function<void()>) { ++calls; }, [&] { ++calls; });
        Kelvane::Testing::Drain();
    }
    Kelvane::Testing::Drain();
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace Kelvane::Platform::Detail
