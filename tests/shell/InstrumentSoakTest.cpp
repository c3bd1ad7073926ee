// The instrument link as the application runs it (device task, polling loop, Device, the main
// window's subscriber) against an instrument that misbehaves at random for thousands of polls,
// with the loop's waits shortened. Nothing may crash or hang, the updates must stay in order, and
// the status bar must end up telling the truth.
#include "HidSimulator.h"
#include "QelNorm.h"
#include "QelNormFrame.h"
#include "TempHome.h"
#include "WindowTesting.h"
#include "instrument/Async.h"
#include "instrument/Device.h"
#include "instrument/DevicePoller.h"

#include <gtest/gtest.h>
#include <wx/statusbr.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <vector>

namespace
{
// Keeps every published kind, in order.
class Recorder
{
public:
    void Add(DeviceUpdateType type)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_types.push_back(type);
    }
    std::vector<DeviceUpdateType> Types() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_types;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<DeviceUpdateType> m_types;
};

size_t CountOf(const std::vector<DeviceUpdateType>& types, DeviceUpdateType type)
{
    return static_cast<size_t>(std::count(types.begin(), types.end(), type));
}

TEST(InstrumentSoak, RandomFaultsOverThousandsOfPolls)
{
    TempHome home;
    AppConfiguration configuration;
    g_appConfiguration = &configuration;
    hidsim::Reset();
    hidsim::SetReadWaitLimit(2);
    DevicePoller::SetWaitDivisor(50); // scans every 20 ms, polls every 1 ms
    dc::async::SetMainThread();

    auto recorder = std::make_shared<Recorder>();
    auto watch = std::make_shared<Qel::PublishSubscribe::FunctionSubscriber<DeviceUpdate>>(
        [recorder](const DeviceUpdate& update) { recorder->Add(update.type); });
    Device::Instance()->GetPublisher().Subscribe(watch);
    // Not shown: the link and the window's event handling are under test, not the painting (which
    // would swamp the ThreadSanitizer run).
    auto* frame = new QelNormFrame();
    StartDeviceTask();

    const hidsim::DeviceId zelk = hidsim::Attach(hidsim::Family::Zelk);
    const hidsim::DeviceId quib = hidsim::Attach(hidsim::Family::Quib);
    hidsim::Detach(quib);
    bool plugged[2] = {true, false};
    const hidsim::DeviceId ids[2] = {zelk, quib};

    std::mt19937 random(20240611u); // fixed: a failure can be replayed
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    int steps = 0;
    while (CountOf(recorder->Types(), DeviceUpdateType::Forces) < 2500 && std::chrono::steady_clock::now() < end)
    {
        const int which = static_cast<int>(random() % 2);
        const hidsim::DeviceId id = ids[which];
        switch (random() % 20)
        {
        case 0:
            if (plugged[which])
                hidsim::Detach(id);
            else
                hidsim::Reattach(id);
            plugged[which] = !plugged[which];
            break;
        case 1:
            hidsim::SetSilent(id, true);
            break;
        case 2:
            hidsim::SetWrongCode(id, true);
            break;
        case 3:
            hidsim::SetReplyLength(id, 3);
            break;
        case 4:
            hidsim::FailWrites(id, static_cast<int>(random() % 3) + 1);
            break;
        case 5:
            hidsim::ScriptReads(id, {hidsim::ReadStep::Short, hidsim::ReadStep::Error, hidsim::ReadStep::Timeout,
                                     hidsim::ReadStep::WrongCode});
            break;
        case 6:
        case 7:
        case 8:
        case 9:
            // Faults come and go: most of the time the instrument answers again.
            hidsim::SetSilent(id, false);
            hidsim::SetWrongCode(id, false);
            hidsim::SetReplyLength(id, 0);
            break;
        default:
            hidsim::SetForces(id, {static_cast<float>(random() % 1000) / 10.0f, 1.0f, 2.0f, 3.0f});
            break;
        }
        PumpUntil([] { return false; }, 3);
        ++steps;
    }
    const auto types = recorder->Types();
    std::printf("%d steps: %zu connects, %zu force readings, %zu disconnects\n", steps,
                CountOf(types, DeviceUpdateType::Connected), CountOf(types, DeviceUpdateType::Forces),
                CountOf(types, DeviceUpdateType::Disconnected));
    EXPECT_GE(CountOf(types, DeviceUpdateType::Forces), 1000u) << "too few poll cycles: " << steps << " steps";
    EXPECT_GE(CountOf(types, DeviceUpdateType::Connected), 10u);

    // The last state: the Zelk healthy and plugged in, the Quib unplugged; then unplugged too.
    for (int i = 0; i < 2; ++i)
    {
        hidsim::SetSilent(ids[i], false);
        hidsim::SetWrongCode(ids[i], false);
        hidsim::SetReplyLength(ids[i], 0);
        hidsim::ScriptReads(ids[i], {});
        if (plugged[i])
            hidsim::Detach(ids[i]);
    }
    hidsim::Reattach(zelk);
    const auto status = [&] { return frame->GetStatusBar()->GetStatusText(0); };
    const size_t seen = recorder->Types().size();
    ASSERT_TRUE(PumpUntil(
        [&] {
            const auto now = recorder->Types();
            return now.size() > seen + 20 && now.back() == DeviceUpdateType::Forces && status() == "Device is connected";
        },
        10000));
    hidsim::Detach(zelk);
    ASSERT_TRUE(PumpUntil([&] { return status().empty(); }, 10000));

    // A connect is always followed by forces or by the news that the instrument is gone.
    const auto all = recorder->Types();
    for (size_t i = 0; i + 1 < all.size(); ++i)
    {
        if (all[i] == DeviceUpdateType::Connected)
        {
            ASSERT_TRUE(all[i + 1] == DeviceUpdateType::Forces || all[i + 1] == DeviceUpdateType::Disconnected)
                << "update " << i + 1 << " of " << all.size();
        }
    }

    frame->Destroy();
    PumpUntil([] { return false; }, 100);
    dc::async::GetStopEvent()->Set();
    dc::async::Stop();
    for (const auto id : ids)
        EXPECT_EQ(hidsim::OpenHandleCount(id), 0);
    DevicePoller::SetWaitDivisor(1);
    g_appConfiguration = nullptr;
}
} // namespace
