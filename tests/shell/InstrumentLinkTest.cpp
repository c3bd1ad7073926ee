// A chamber's force taken from the instrument on the main window, with the device task running:
// both readers (the immediate reading and the countdown's averaging) take a sample for a chamber
// only from an update whose instrument has that chamber's channel. An instrument with fewer
// channels fills the others with zeros, and those were stored as forces.
#include "HidSimulator.h"
#include "ShellFixture.h"
#include "instrument/Device.h"


#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new ShellEnvironment);

using Clock = std::chrono::steady_clock;

// Keeps the kind and channel count of every update the Device publishes, with its time.
class Watch
{
public:
    struct Seen
    {
        DeviceUpdateType type;
        uint32_t channelCount;
        Clock::time_point when;
    };

    Watch()
    {
        m_subscriber = std::make_shared<Qel::PublishSubscribe::FunctionSubscriber<DeviceUpdate>>(
            [this](const DeviceUpdate& update) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_seen.push_back({update.type, update.status.channelCount, Clock::now()});
            });
        Device::Instance()->GetPublisher().Subscribe(m_subscriber);
    }

    // Whether an update of this kind (and channel count, when given) came after the time.
    bool SeenSince(Clock::time_point since, DeviceUpdateType type, uint32_t channelCount = 0) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Seen& seen : m_seen)
        {
            if (seen.when >= since && seen.type == type && (channelCount == 0 || seen.channelCount == channelCount))
                return true;
        }
        return false;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
    std::shared_ptr<Qel::PublishSubscribe::FunctionSubscriber<DeviceUpdate>> m_subscriber;
};

// Publishes one update on a thread of its own, as the polling loop does.
void PublishFromAnotherThread(const DeviceUpdate& update)
{
    std::thread([&] { Device::Instance()->GetPublisher().Publish(update); }).join();
}

DeviceUpdate ForcesUpdate(uint32_t channelCount, float chamberThree)
{
    DeviceUpdate update;
    update.type = DeviceUpdateType::Forces;
    update.status.channelCount = channelCount;
    update.status.reportsMilliNewton = 1;
    for (float& sample : update.status.forceMilliNewton[2])
        sample = chamberThree;
    return update;
}

// Chamber 3's page, with its zero point typed in so that every measured force becomes a reading.
class ChamberThreeTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        Notebook()->SetSelection(2);
        page = Page(2);
        page->SetInitialReading(900, 1.0);
    }

    // Presses Add Point at 1000 µm with the page's delay and averaging times.
    void PressAddPoint(int delaySeconds, int averagingSeconds)
    {
        ASSERT_EQ("Device is connected", StatusText()) << "offline, Add Point opens the hand entry";
        ASSERT_TRUE(::PressAddPoint(page, "1000", delaySeconds, averagingSeconds)) << "no reading started";
    }

    // Waits for the reading to end: at most the countdown and the immediate reading's time-out.
    void WaitForTheReading(int delaySeconds)
    {
        ASSERT_TRUE(PumpUntil([&] { return page->CanStartReading(); },
                              1000 * delaySeconds + QelNormTab::ImmediateReadingTimeoutMs + 3000));
    }

    size_t Readings() const { return page->GetCalculation()->m_Readings.size(); }
    double LastForce() const { return page->GetCalculation()->m_Readings.back().force; }

    QelNormTab* page = nullptr;
};

// The readers themselves, fed by hand: an update from a two-channel instrument, whatever it holds
// for channel 3, gives chamber 3 nothing; the next one from a four-channel instrument does.
TEST_F(ChamberThreeTest, ReadersTakeASampleOnlyFromAnUpdateWithTheChambersChannel)
{
    DeviceUpdate connected;
    connected.type = DeviceUpdateType::Connected;
    connected.status.reportsMilliNewton = 1;
    PublishFromAnotherThread(connected);
    ASSERT_TRUE(PumpUntil([&] { return StatusText() == "Device is connected"; }, 5000));

    {
        SCOPED_TRACE("immediate reading");
        PressAddPoint(0, 2);
        PumpUntil([] { return false; }, 300); // the reading subscribes on a pool thread
        PublishFromAnotherThread(ForcesUpdate(2, 9.0f));
        PublishFromAnotherThread(ForcesUpdate(4, 7.0f));
        WaitForTheReading(0);
        ASSERT_EQ(1u, Readings());
        EXPECT_EQ(7.0, LastForce());
    }
    {
        SCOPED_TRACE("countdown");
        // An averaging time as long as the delay: every update of the countdown counts.
        PressAddPoint(2, 2);
        PumpUntil([] { return false; }, 100);
        for (int i = 0; i < 3; ++i)
        {
            PublishFromAnotherThread(ForcesUpdate(2, 9.0f));
            PublishFromAnotherThread(ForcesUpdate(4, 7.0f));
            PublishFromAnotherThread(ForcesUpdate(1, 9.0f));
            PublishFromAnotherThread(ForcesUpdate(0, 9.0f));
        }
        WaitForTheReading(2);
        ASSERT_EQ(2u, Readings());
        EXPECT_EQ(7.0, LastForce());
    }

    DeviceUpdate disconnected;
    disconnected.type = DeviceUpdateType::Disconnected;
    disconnected.status.reportsMilliNewton = 1;
    PublishFromAnotherThread(disconnected);
    ASSERT_TRUE(PumpUntil([&] { return StatusText().empty(); }, 5000));
}

// The tester's case on the simulated instruments: a four-channel Zelk and a two-channel Quib are
// plugged in, chamber 3 reads from the Zelk, and the Zelk is unplugged while the reading waits; the
// loop then takes the Quib. Chamber 3 got 0.00 mN (immediate), or the Zelk's 7 averaged with
// the Quib's zeros (countdown). Now a reading without a sample of chamber 3 stores nothing, and
// an average holds the Zelk's samples alone.
TEST_F(ChamberThreeTest, UnpluggingTheInstrumentWithTheChambersChannelGivesItNoZeros)
{
    Watch watch;
    const hidsim::DeviceId zelk = hidsim::Attach(hidsim::Family::Zelk);
    const hidsim::DeviceId quib = hidsim::Attach(hidsim::Family::Quib);
    for (const hidsim::DeviceId id : {zelk, quib})
        hidsim::SetForces(id, {5.0f, 6.0f, 7.0f, 8.0f});
    const auto zelkInUse = [&] {
        const auto since = Clock::now();
        return PumpUntil([&] { return watch.SeenSince(since, DeviceUpdateType::Forces, 4); }, 10000) &&
               PumpUntil([&] { return StatusText() == "Device is connected" && page->IsThisEnabled(); }, 5000);
    };
    ASSERT_TRUE(zelkInUse());

    {
        SCOPED_TRACE("immediate reading");
        // Unplugged as the reading starts: the window has not heard of it yet, so the page still
        // reads from the instrument.
        const auto unplugged = Clock::now();
        hidsim::Detach(zelk);
        ASSERT_TRUE(WaitUntil([&] { return watch.SeenSince(unplugged, DeviceUpdateType::Disconnected); }));
        PressAddPoint(0, 2);
        WaitForTheReading(0);
        ASSERT_TRUE(watch.SeenSince(unplugged, DeviceUpdateType::Forces, 2)) << "the Quib's forces never came";
        EXPECT_EQ(0u, Readings());
    }

    struct Case
    {
        const char* name;
        int delaySeconds;
        int averagingSeconds;
        int unplugAfterMs;
        size_t readings; // that the countdown adds
    };
    // The averaging window opens 1 s or 3 s into the countdown; the Quib's forces follow the unplug
    // about 1 s later, seconds before the countdown ends.
    const Case cases[] = {
        {"unplugged inside the averaging window", 6, 5, 1500, 1},
        {"unplugged before the averaging window", 4, 1, 200, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The Zelk back in use: the Quib is let go of only when it fails.
        hidsim::Reattach(zelk);
        hidsim::Detach(quib);
        ASSERT_TRUE(zelkInUse());
        hidsim::Reattach(quib);

        const size_t before = Readings();
        const auto started = Clock::now();
        PressAddPoint(c.delaySeconds, c.averagingSeconds);
        PumpUntil([] { return false; }, c.unplugAfterMs);
        const auto unplugged = Clock::now();
        hidsim::Detach(zelk);
        ASSERT_TRUE(PumpUntil([&] { return watch.SeenSince(unplugged, DeviceUpdateType::Forces, 2); }, 10000));
        ASSERT_LT(Clock::now() - started, std::chrono::milliseconds(1000 * c.delaySeconds - 200))
            << "the Quib came too late to be averaged";
        WaitForTheReading(c.delaySeconds);
        ASSERT_EQ(before + c.readings, Readings());
        if (c.readings > 0)
        {
            EXPECT_EQ(7.0, LastForce());
        }
    }
    hidsim::Detach(quib);
    ASSERT_TRUE(PumpUntil([&] { return StatusText().empty(); }, 10000));
}
} // namespace
