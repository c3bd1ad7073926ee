// The polling loop end to end: real models and transport against the simulated instruments,
// with a stop event of the test's own.
#include "HidSimulator.h"
#include "UpdateRecorder.h"
#include "Wait.h"
#include "instrument/DevicePoller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Type = DeviceUpdateType;

// Runs a DevicePoller on a thread of its own; stops and joins it when it goes.
class RunningPoller
{
public:
    RunningPoller() : m_stop(std::make_shared<dc::async::Event>()), m_poller(m_stop)
    {
        recorder = std::make_shared<UpdateRecorder>();
        m_poller.GetPublisher().Subscribe(recorder);
    }
    ~RunningPoller() { Stop(); }

    void Start()
    {
        m_thread = std::thread([this] {
            try
            {
                m_poller.Run();
            }
            catch (const std::exception& error)
            {
                m_escaped = error.what();
            }
        });
    }

    // Sets the stop event and returns how long the loop took to end.
    Clock::duration Stop()
    {
        m_stop->Set();
        const auto start = Clock::now();
        if (m_thread.joinable())
            m_thread.join();
        return Clock::now() - start;
    }

    // Waits until the loop has returned by itself.
    void Join() { m_thread.join(); }
    void SetStopEvent() { m_stop->Set(); }
    const std::string& Escaped() const { return m_escaped; }

    std::shared_ptr<UpdateRecorder> recorder;

private:
    std::shared_ptr<dc::async::Event> m_stop;
    DevicePoller m_poller;
    std::thread m_thread;
    std::string m_escaped;
};

int Enumerations()
{
    return hidsim::GetLibraryActivity().enumerations;
}

std::vector<DeviceUpdateType> Types(std::initializer_list<DeviceUpdateType> types)
{
    return types;
}

class DevicePollerTest : public testing::Test
{
protected:
    void SetUp() override { hidsim::Reset(); }
    void TearDown() override { hidsim::Reset(); }
};

// Disconnected at start, nothing while nothing is attached, and an instrument plugged in later
// is found by the next scan.
TEST_F(DevicePollerTest, ScansUntilAnInstrumentAppears)
{
    RunningPoller poller;
    poller.Start();
    ASSERT_TRUE(poller.recorder->WaitForCount(Type::Disconnected, 1));
    const DeviceUpdate first = poller.recorder->Records().front().update;
    EXPECT_EQ(1, first.status.reportsMilliNewton);
    EXPECT_EQ(4u, first.status.channelCount);
    EXPECT_EQ(5u, first.status.samplesPerChannel);

    // One scan asks each of the three families.
    ASSERT_TRUE(WaitUntil([] { return Enumerations() >= 3; }));
    EXPECT_EQ(Types({Type::Disconnected}), poller.recorder->Types());

    const auto zelk = hidsim::Attach(hidsim::Family::Zelk);
    hidsim::SetForces(zelk, {1.0f, 2.0f, 3.0f, 4.0f});
    ASSERT_TRUE(poller.recorder->WaitForCount(Type::Forces, 1));
    const auto types = poller.recorder->Types();
    EXPECT_EQ(Types({Type::Disconnected, Type::Connected, Type::Forces}),
              std::vector<DeviceUpdateType>(types.begin(), types.begin() + 3));
}

// The first force exchange follows Connected with no poll wait in between: a stop set when
// Connected arrives is seen only after that first Forces.
TEST_F(DevicePollerTest, ConnectedIsFollowedByForcesAtOnce)
{
    const auto zelk = hidsim::Attach(hidsim::Family::Zelk);
    hidsim::SetForces(zelk, {1.5f, -2.0f, 0.0f, 12.25f});
    RunningPoller poller;
    poller.recorder->onUpdate = [&poller](const DeviceUpdate& update) {
        if (update.type == Type::Connected)
            poller.SetStopEvent();
    };
    poller.Start();
    poller.Join();

    const auto records = poller.recorder->Records();
    ASSERT_EQ(Types({Type::Disconnected, Type::Connected, Type::Forces}), poller.recorder->Types());
    const DeviceStatus& connected = records[1].update.status;
    EXPECT_EQ(1, connected.reportsMilliNewton);
    EXPECT_EQ(0.0f, connected.forceMilliNewton[0][0]);

    const DeviceStatus& forces = records[2].update.status;
    // The packed field is unaligned: copy it before a comparison binds a reference to it.
    const uint32_t forcesParameter = forces.statusParameter;
    EXPECT_EQ(1000u, forcesParameter);
    EXPECT_EQ(1, forces.reportsMilliNewton);
    EXPECT_EQ(4u, forces.channelCount);
    EXPECT_EQ(1u, forces.samplesPerChannel);
    EXPECT_EQ(1.5f, forces.forceMilliNewton[0][0]);
    EXPECT_EQ(12.25f, forces.forceMilliNewton[3][4]);
    EXPECT_EQ(0, hidsim::OpenHandleCount(zelk)) << "the models close their instrument when the loop ends";
}

TEST_F(DevicePollerTest, PollsAtTheIntervalAndPublishesNewForces)
{
    const auto zelk = hidsim::Attach(hidsim::Family::Zelk);
    RunningPoller poller;
    poller.Start();
    ASSERT_TRUE(poller.recorder->WaitForCount(Type::Forces, 5));
    hidsim::SetForce(zelk, 2, 77.0f);
    ASSERT_TRUE(poller.recorder->WaitUntil([](const std::vector<UpdateRecorder::Record>& records) {
        return records.back().update.status.forceMilliNewton[2][0] == 77.0f;
    }));

    const auto records = poller.recorder->Records();
    for (std::size_t i = 3; i < records.size(); ++i)
    {
        ASSERT_EQ(Type::Forces, records[i].update.type);
        EXPECT_GE(records[i].when - records[i - 1].when, 50ms) << "update " << i;
    }
}

// The family earlier in the order Zelk, Vorn, Quib wins, whatever the order of attachment.
TEST_F(DevicePollerTest, EarlierFamilyWinsWhenSeveralAreAttached)
{
    const struct
    {
        std::vector<hidsim::Family> attached;
        hidsim::Family expected;
    } cases[] = {
        {{hidsim::Family::Quib, hidsim::Family::Vorn, hidsim::Family::Zelk}, hidsim::Family::Zelk},
        {{hidsim::Family::Quib, hidsim::Family::Vorn}, hidsim::Family::Vorn},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(hidsim::FamilyName(c.expected));
        hidsim::Reset();
        std::vector<hidsim::DeviceId> ids;
        for (hidsim::Family family : c.attached)
        {
            ids.push_back(hidsim::Attach(family));
            // The force on channel 1 tells which instrument answered.
            hidsim::SetForce(ids.back(), 0, 10.0f + static_cast<float>(family));
        }
        RunningPoller poller;
        poller.Start();
        ASSERT_TRUE(poller.recorder->WaitForCount(Type::Forces, 2));
        EXPECT_EQ(10.0f + static_cast<float>(c.expected),
                  poller.recorder->Records().back().update.status.forceMilliNewton[0][0]);
        poller.Stop();
        for (std::size_t i = 0; i < ids.size(); ++i)
        {
            if (c.attached[i] != c.expected)
            {
                EXPECT_EQ(0, hidsim::GetActivity(ids[i]).openAttempts) << hidsim::FamilyName(c.attached[i]);
            }
        }
    }
}

// A failed identity publishes one Disconnected, closes, and tries again 1000 ms later, starting
// with the first family again (so the working Vorn behind the failing Zelk is never used).
TEST_F(DevicePollerTest, IdentityFailureClosesAndRescansAfterASecond)
{
    hidsim::SetReadWaitLimit(5);
    const auto zelk = hidsim::Attach(hidsim::Family::Zelk);
    hidsim::SetUnanswered(zelk, 0x7002, true);
    const auto vorn = hidsim::Attach(hidsim::Family::Vorn);
    RunningPoller poller;
    poller.Start();
    ASSERT_TRUE(poller.recorder->WaitForCount(Type::Disconnected, 3));
    poller.Stop();

    const auto records = poller.recorder->Records();
    EXPECT_EQ(0u, poller.recorder->Count(Type::Connected));
    EXPECT_EQ(1, records[1].update.status.reportsMilliNewton);
    EXPECT_GE(records[2].when - records[1].when, 1000ms);
    const hidsim::Activity activity = hidsim::GetActivity(zelk);
    EXPECT_GE(activity.opens, 2);
    EXPECT_EQ(activity.opens, activity.closes);
    EXPECT_EQ(0, hidsim::GetActivity(vorn).openAttempts);
}

// Unplugged while polled: one Disconnected carrying the prepared defaults, silence while it is
// away, and Connected again once it is back.
TEST_F(DevicePollerTest, UnplugGivesOneDisconnectedAndReconnectsWhenPluggedBack)
{
    const auto zelk = hidsim::Attach(hidsim::Family::Zelk);
    hidsim::SetForces(zelk, {5.0f, 6.0f, 7.0f, 8.0f});
    RunningPoller poller;
    poller.Start();
    ASSERT_TRUE(poller.recorder->WaitForCount(Type::Forces, 2));

    hidsim::Detach(zelk);
    ASSERT_TRUE(poller.recorder->WaitForCount(Type::Disconnected, 2));
    // Kept inside its update, whose alignment the packed status lacks on its own.
    const DeviceUpdate lostUpdate = poller.recorder->Records().back().update;
    const DeviceStatus& lost = lostUpdate.status;
    EXPECT_EQ(4u, lost.channelCount);
    EXPECT_EQ(5u, lost.samplesPerChannel);
    EXPECT_EQ(0.0f, lost.forceMilliNewton[0][0]);
    EXPECT_EQ(0.0f, lost.forceGram[3][4]);
    EXPECT_EQ(1, lost.reportsMilliNewton);
    const uint32_t lostParameter = lost.statusParameter;
    EXPECT_EQ(1000u, lostParameter);

    const int scans = Enumerations();
    ASSERT_TRUE(WaitUntil([scans] { return Enumerations() >= scans + 3; }));
    EXPECT_EQ(Type::Disconnected, poller.recorder->Types().back());
    EXPECT_EQ(2u, poller.recorder->Count(Type::Disconnected));

    hidsim::Reattach(zelk);
    ASSERT_TRUE(poller.recorder->WaitForCount(Type::Connected, 2));
    ASSERT_TRUE(poller.recorder->WaitUntil([](const std::vector<UpdateRecorder::Record>& records) {
        return records.back().update.type == Type::Forces && records.back().update.status.forceMilliNewton[0][0] == 5.0f;
    }));
}

// An instrument that cannot be opened is retried at the poll interval without publishing; when
// it comes back under another path (plugged into another port) it is found there.
TEST_F(DevicePollerTest, OpenFailureIsRetriedAndAFreshPathIsFound)
{
    const auto stuck = hidsim::Attach(hidsim::Family::Zelk);
    hidsim::SetOpenFails(stuck, true);
    RunningPoller poller;
    poller.Start();
    ASSERT_TRUE(WaitUntil([stuck] { return hidsim::GetActivity(stuck).openAttempts >= 1; }));
    const auto firstAttempt = Clock::now();
    ASSERT_TRUE(WaitUntil([stuck] { return hidsim::GetActivity(stuck).openAttempts >= 6; }));
    EXPECT_LT(Clock::now() - firstAttempt, 900ms) << "retries come at the poll interval, not after a back-off";
    EXPECT_EQ(Types({Type::Disconnected}), poller.recorder->Types());

    hidsim::Detach(stuck);
    const auto replugged = hidsim::Attach(hidsim::Family::Zelk);
    ASSERT_NE(hidsim::PathOf(stuck), hidsim::PathOf(replugged));
    ASSERT_TRUE(poller.recorder->WaitForCount(Type::Forces, 1));
    EXPECT_EQ(1, hidsim::GetActivity(replugged).opens);
}

// What each family's records carry through the loop.
TEST_F(DevicePollerTest, EachFamilyEndToEnd)
{
    hidsim::Reset();
    const auto vorn = hidsim::Attach(hidsim::Family::Vorn);
    hidsim::SetUnitByte(vorn, 0);
    hidsim::SetVornSamples(vorn, 1, 10.0f, {1, -1, 0, 2});
    {
        RunningPoller poller;
        poller.Start();
        ASSERT_TRUE(poller.recorder->WaitForCount(Type::Forces, 2));
        const auto records = poller.recorder->Records();
        EXPECT_EQ(0, records[1].update.status.reportsMilliNewton) << "Connected: the Vorn reports grams";
        const DeviceStatus& forces = records.back().update.status;
        EXPECT_EQ(0, forces.reportsMilliNewton) << "kept from Connected";
        EXPECT_EQ(5u, forces.samplesPerChannel);
        EXPECT_EQ(12.0f, forces.forceGram[1][4]);
        EXPECT_EQ(static_cast<float>(9.0f * 9.80665), forces.forceMilliNewton[1][2]);
    }

    hidsim::Reset();
    const auto quib = hidsim::Attach(hidsim::Family::Quib);
    hidsim::SetModelCode(quib, 0x14);
    hidsim::SetForces(quib, {3.0f, 4.0f, 0.0f, 0.0f});
    {
        RunningPoller poller;
        poller.Start();
        ASSERT_TRUE(poller.recorder->WaitForCount(Type::Forces, 2));
        const DeviceStatus forces = poller.recorder->Records().back().update.status;
        EXPECT_EQ(1u, forces.channelCount);
        EXPECT_EQ(1, forces.reportsMilliNewton);
        EXPECT_EQ(3.0f, forces.forceMilliNewton[0][4]);
    }
}

// Every wait is on the stop event: the loop ends within one wait, publishes nothing on the way
// out and releases the instruments and the library.
TEST_F(DevicePollerTest, StopEventEndsTheLoopWithinOneWait)
{
    {
        SCOPED_TRACE("before the first scan");
        RunningPoller poller;
        poller.Start();
        ASSERT_TRUE(poller.recorder->WaitForCount(Type::Disconnected, 1));
        EXPECT_LT(poller.Stop(), 500ms);
        const hidsim::LibraryActivity library = hidsim::GetLibraryActivity();
        EXPECT_EQ(1, library.inits) << "no model was made";
        EXPECT_EQ(1, library.exits);
        EXPECT_EQ(0, library.enumerations);
    }
    {
        SCOPED_TRACE("waiting between scans");
        hidsim::Reset();
        RunningPoller poller;
        poller.Start();
        ASSERT_TRUE(WaitUntil([] { return Enumerations() >= 3; }));
        EXPECT_LT(poller.Stop(), 500ms);
        EXPECT_EQ(Types({Type::Disconnected}), poller.recorder->Types());
        const hidsim::LibraryActivity library = hidsim::GetLibraryActivity();
        EXPECT_EQ(4, library.inits);
        EXPECT_EQ(library.inits, library.exits);
    }
    {
        SCOPED_TRACE("polling");
        hidsim::Reset();
        const auto zelk = hidsim::Attach(hidsim::Family::Zelk);
        RunningPoller poller;
        poller.Start();
        ASSERT_TRUE(poller.recorder->WaitForCount(Type::Forces, 1));
        EXPECT_LT(poller.Stop(), 500ms);
        EXPECT_EQ(Type::Forces, poller.recorder->Types().back());
        EXPECT_EQ(0, hidsim::OpenHandleCount(zelk));
    }
}

// An instrument that stops answering held the loop in its reply waits, which the stop could not
// cut short: a silent Quib's two identity reads kept the program alive 2 s after its window had
// closed. Stopped in the middle of each family's longest silent exchange, the loop ends at once,
// and publishes nothing more.
TEST_F(DevicePollerTest, StopCutsShortTheWaitForASilentInstrument)
{
    struct Case
    {
        const char* name;
        hidsim::Family family;
        std::vector<uint16_t> unanswered;
        uint16_t waitingFor; // the request whose reply the loop is waiting for when stopped
    };
    const Case cases[] = {
        {"quib identity", hidsim::Family::Quib, {0x6002, 0x6028, 0x6000}, 0x6002},
        {"zelk identity", hidsim::Family::Zelk, {0x7002}, 0x7002},
        {"vorn forces", hidsim::Family::Vorn, {0x7000}, 0x7000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        hidsim::Reset();
        const auto id = hidsim::Attach(c.family);
        for (const uint16_t code : c.unanswered)
            hidsim::SetUnanswered(id, code, true);
        RunningPoller poller;
        poller.Start();
        ASSERT_TRUE(WaitUntil([&] {
            const auto requests = hidsim::GetActivity(id).requests;
            return std::find(requests.begin(), requests.end(), c.waitingFor) != requests.end();
        }));
        std::this_thread::sleep_for(50ms); // well inside the reply's wait
        const size_t published = poller.recorder->Records().size();
        EXPECT_LT(poller.Stop(), 300ms);
        EXPECT_EQ(published, poller.recorder->Records().size()) << "nothing is published once stopped";
        EXPECT_EQ(0, hidsim::OpenHandleCount(id));
    }
}

// A Quib that answers nothing was announced as connected after every identity attempt, about
// every 3 s, and as gone again at its first force request: it is never announced, while one that
// answers at least its force request is.
TEST_F(DevicePollerTest, AQuibThatAnswersNothingIsNotAnnouncedAsConnected)
{
    hidsim::SetReadWaitLimit(5);
    DevicePoller::SetWaitDivisor(50);
    const auto quib = hidsim::Attach(hidsim::Family::Quib);
    for (const uint16_t code : {0x6002, 0x6028, 0x6000})
        hidsim::SetUnanswered(quib, code, true);
    RunningPoller poller;
    poller.Start();
    ASSERT_TRUE(poller.recorder->WaitForCount(Type::Disconnected, 4)) << "three identity attempts";
    EXPECT_EQ(0u, poller.recorder->Count(Type::Connected));

    hidsim::SetUnanswered(quib, 0x6000, false);
    EXPECT_TRUE(poller.recorder->WaitForCount(Type::Forces, 1));
    poller.Stop();
    DevicePoller::SetWaitDivisor(1);
}

// A subscriber that throws ends the loop; the instruments are closed and the library ended all
// the same.
TEST_F(DevicePollerTest, ThrowingSubscriberEndsTheLoopCleanly)
{
    const auto zelk = hidsim::Attach(hidsim::Family::Zelk);
    RunningPoller poller;
    poller.recorder->onUpdate = [](const DeviceUpdate& update) {
        if (update.type == Type::Connected)
            throw std::runtime_error("subscriber failed");
    };
    poller.Start();
    poller.Join();
    EXPECT_EQ("subscriber failed", poller.Escaped());
    EXPECT_EQ(Types({Type::Disconnected, Type::Connected}), poller.recorder->Types());
    EXPECT_EQ(0, hidsim::OpenHandleCount(zelk));
    const hidsim::LibraryActivity library = hidsim::GetLibraryActivity();
    EXPECT_EQ(library.inits, library.exits);
}

} // namespace
