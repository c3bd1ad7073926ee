// The Device singleton with the program's own task pool. The last test sets the pool's stop
// event, which stays set for the rest of the process: keep it last.
#include "HidSimulator.h"
#include "UpdateRecorder.h"
#include "instrument/Device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

namespace
{
using namespace std::chrono_literals;
using Type = DeviceUpdateType;

// Threads asking for the instance at the same moment all get the one instance.
TEST(DeviceTest, ConcurrentFirstCallersGetOneInstance)
{
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::vector<Device*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < kThreads)
                std::this_thread::yield();
            seen[i] = Device::Instance();
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (Device* device : seen)
        EXPECT_EQ(Device::Instance(), device);
    EXPECT_NE(nullptr, Device::Instance());

    EXPECT_TRUE(Device::Instance()->Process());
    EXPECT_EQ(5, Device::Instance()->GetProcessInterval());
}

// OnInit publishes Disconnected on the calling thread and starts the loop on the pool, whose
// updates reach the Device's subscribers on the polling thread; the pool's stop event ends it.
TEST(DeviceTest, OnInitRunsTheLoopUntilThePoolStops)
{
    hidsim::Reset();
    const auto zelk = hidsim::Attach(hidsim::Family::Zelk);
    hidsim::SetForces(zelk, {2.5f, 0.0f, 0.0f, 0.0f});
    Device* device = Device::Instance();
    auto recorder = std::make_shared<UpdateRecorder>();
    device->GetPublisher().Subscribe(recorder);

    const auto self = std::this_thread::get_id();
    auto fromThisThread = [&] {
        std::size_t count = 0;
        for (const auto& record : recorder->Records())
            count += record.thread == self ? 1 : 0;
        return count;
    };
    device->OnInit();
    ASSERT_EQ(1u, fromThisThread());
    device->OnInit(); // a second call starts no second loop
    EXPECT_EQ(1u, fromThisThread());

    ASSERT_TRUE(recorder->WaitForCount(Type::Forces, 2));
    const auto records = recorder->Records();
    EXPECT_EQ(Type::Disconnected, records[0].update.type);
    EXPECT_EQ(Type::Disconnected, records[1].update.type) << "one from OnInit, one from the loop";
    EXPECT_EQ(Type::Connected, records[2].update.type);
    EXPECT_NE(self, records.back().thread);
    EXPECT_EQ(2.5f, records.back().update.status.forceMilliNewton[0][0]);

    dc::async::GetStopEvent()->Set();
    const auto start = std::chrono::steady_clock::now();
    dc::async::Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "the loop ends within one wait";
    EXPECT_EQ(0, hidsim::OpenHandleCount(zelk));
    const std::size_t published = recorder->Records().size();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(published, recorder->Records().size());
}

} // namespace
