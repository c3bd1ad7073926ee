// The tests' wait helpers, both ways: the wait that is released and the wait that runs out. A
// helper that reported success on time-out, or gave up early, would let other tests pass on a
// state they never reached or fail on a loaded machine.
#include "Wait.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(Wait, WaitUntilIsReleasedByAnotherThreadAndRunsOutOtherwise)
{
    std::atomic<bool> set{false};
    std::thread setter([&] {
        std::this_thread::sleep_for(30ms);
        set = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return set.load(); }, 10s));
    setter.join();

    const auto start = Clock::now();
    EXPECT_FALSE(WaitUntil([] { return false; }, 50ms));
    EXPECT_GE(Clock::now() - start, 50ms);
}

// A posted call runs only when the event loop does: PumpUntil must run it, and must still say
// false when its condition never holds.
TEST(Wait, PumpUntilRunsTheEventLoop)
{
    bool ran = false;
    wxTheApp->CallAfter([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(PumpUntil([&] { return ran; }, 5000));

    const auto start = Clock::now();
    EXPECT_FALSE(PumpUntil([] { return false; }, 50));
    EXPECT_GE(Clock::now() - start, 50ms);
}
