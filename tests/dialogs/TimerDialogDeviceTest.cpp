// Real countdowns against a simulated instrument: the Device's polling loop on the pool publishes
// the forces, the dialog's own one-second timer counts down.
#include "CountdownTesting.h"
#include "HidSimulator.h"
#include "WindowTesting.h"
#include "instrument/Device.h"

#include <gtest/gtest.h>
#include <wx/weakref.h>

#include <atomic>
#include <chrono>

namespace
{
using Clock = std::chrono::steady_clock;

// The codes of one countdown with the time each came, read as the page reads them: the average
// is taken inside the slot, which then destroys the dialog.
struct CountdownRun
{
    std::vector<int> codes;
    std::vector<long> atMs;
    bool hadSamples = false;
    float average = 0.0f;
    bool ended = false;
};

TimerDialog* Start(int delaySeconds, int averagingMs, int chamber, CountdownRun& run)
{
    const auto start = Clock::now();
    auto* dialog = new TimerDialog(nullptr, delaySeconds, averagingMs, chamber);
    dialog->m_signal.connect([dialog, start, &run](int code, int) {
        run.codes.push_back(code);
        run.atMs.push_back(
            static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()));
        if (code == 5100 || code == 5105 || code == 5101)
        {
            run.hadSamples = dialog->HasSamples();
            run.average = dialog->GetAverage();
            run.ended = true;
            dialog->Destroy();
        }
    });
    dialog->Show(true);
    return dialog;
}

class CountdownWithInstrumentTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        hidsim::Reset();
        s_vorn = hidsim::Attach(hidsim::Family::Vorn);
        // Chamber 2 reads channel 1: samples 10, 11, 9, 10, 12 (mean 10.4); the others differ.
        hidsim::SetVornSamples(s_vorn, 0, 50.0f, {5, 5, 5, 5});
        hidsim::SetVornSamples(s_vorn, 1, 10.0f, {1, -1, 0, 2});
        hidsim::SetVornSamples(s_vorn, 2, -30.0f, {0, 0, 0, 0});
        s_queue = new MainThreadQueue();
        Device::Instance()->OnInit();
    }

    static void TearDownTestSuite()
    {
        delete s_queue;
        dc::async::GetStopEvent()->Set();
        dc::async::Stop();
        EXPECT_EQ(0, hidsim::OpenHandleCount(s_vorn)) << "the loop closes the instrument when it ends";
        hidsim::Reset();
    }

    void SetUp() override
    {
        m_forces = std::make_shared<Qel::PublishSubscribe::FunctionSubscriber<DeviceUpdate>>(
            [this](const DeviceUpdate& update) {
                if (update.type == DeviceUpdateType::Forces)
                    ++m_forceCount;
            });
        Device::Instance()->GetPublisher().Subscribe(m_forces);
        ASSERT_TRUE(PumpUntil([this] { return m_forceCount > 0; }, 10000)) << "the instrument is polled";
    }

    static hidsim::DeviceId s_vorn;
    static MainThreadQueue* s_queue;
    std::atomic<int> m_forceCount{0};
    std::shared_ptr<Qel::PublishSubscribe::FunctionSubscriber<DeviceUpdate>> m_forces;
};

hidsim::DeviceId CountdownWithInstrumentTest::s_vorn = 0;
MainThreadQueue* CountdownWithInstrumentTest::s_queue = nullptr;

// Two seconds with a one-second window: -1 at once, 1 after a second, 5100 after two, and the
// mean of the chamber's own five samples over the window.
TEST_F(CountdownWithInstrumentTest, CompletesOnTimeWithTheAverageOfItsChannel)
{
    CountdownRun run;
    wxWeakRef<TimerDialog> dialog(Start(2, 1000, 2, run));
    ASSERT_TRUE(PumpUntil([&run] { return run.ended; }, 6000));
    ASSERT_EQ((std::vector<int>{-1, 1, 5100}), run.codes);
    EXPECT_LT(run.atMs[0], 500);
    EXPECT_GE(run.atMs[1], 900);
    EXPECT_LT(run.atMs[1], 1800);
    EXPECT_GE(run.atMs[2], 1900);
    EXPECT_LT(run.atMs[2], 3500);
    EXPECT_TRUE(run.hadSamples);
    EXPECT_FLOAT_EQ(10.4f, run.average);
    EXPECT_TRUE(PumpUntil([&dialog] { return !dialog; }, 2000));
}

// "Read Force" while the window is still closed: 5105 and no samples (the page then reads the
// instrument directly).
TEST_F(CountdownWithInstrumentTest, ReadForceBeforeTheWindowOpensHasNoSamples)
{
    CountdownRun run;
    wxWeakRef<TimerDialog> dialog(Start(5, 1000, 2, run));
    const int before = m_forceCount;
    ASSERT_TRUE(PumpUntil([&] { return m_forceCount >= before + 5; }, 3000)) << "forces arrive meanwhile";
    wxButton* readForce = wxDynamicCast(dialog->FindWindow(1002), wxButton);
    ASSERT_NE(nullptr, readForce);
    ProbedTimerDialog::Click(readForce);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ((std::vector<int>{-1, 5105}), run.codes);
    EXPECT_FALSE(run.hadSamples);
    EXPECT_TRUE(PumpUntil([&dialog] { return !dialog; }, 2000));
}
} // namespace
