// The countdown dialog with ticks delivered by the test and instrument updates published from a
// thread of the test's own, as the polling loop would: codes, labels, averaging, and updates
// still in flight when the dialog goes.
#include "AssertRecorder.h"
#include "CountdownTesting.h"
#include "WindowTesting.h"
#include "instrument/Device.h"

#include <gtest/gtest.h>
#include <wx/weakref.h>

#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <string>
#include <thread>

namespace
{
using Samples = std::array<float, DeviceStatus::MaxSamples>;

DeviceUpdate Forces(int channel, const Samples& samples, float others = 999.0f)
{
    DeviceUpdate update;
    update.type = DeviceUpdateType::Forces;
    for (auto& row : update.status.forceMilliNewton)
        for (float& value : row)
            value = others;
    for (std::size_t i = 0; i < samples.size(); ++i)
        update.status.forceMilliNewton[channel][i] = samples[i];
    return update;
}

DeviceUpdate OfType(DeviceUpdateType type, float everywhere)
{
    DeviceUpdate update = Forces(0, {everywhere, everywhere, everywhere, everywhere, everywhere}, everywhere);
    update.type = type;
    return update;
}

// Publishes on another thread, as the polling loop does, then waits until the GUI thread has
// handled everything that was handed over.
void PublishAndSettle(const std::vector<DeviceUpdate>& updates)
{
    std::thread polling([&updates] {
        for (const DeviceUpdate& update : updates)
            Device::Instance()->GetPublisher().Publish(update);
    });
    polling.join();
    bool settled = false;
    dc::async::RunOnMainThread([&settled] { settled = true; });
    ASSERT_TRUE(PumpUntil([&settled] { return settled; }, 5000));
}

std::string Label(ProbedTimerDialog* dialog)
{
    return dialog->CountdownLabel()->GetLabel().ToStdString();
}

class CountdownTest : public testing::Test
{
protected:
    // A dialog whose ticks come from the test only.
    ProbedTimerDialog* Make(int delaySeconds, int averagingMs, int chamber)
    {
        auto* dialog = new ProbedTimerDialog(delaySeconds, averagingMs, chamber);
        dialog->Timer().Stop();
        m_dialogs.emplace_back(dialog);
        return dialog;
    }

    void TearDown() override
    {
        for (auto& dialog : m_dialogs)
            if (dialog)
                dialog->Destroy();
        PumpUntil([] { return false; }, 30);
    }

    MainThreadQueue m_queue;
    std::vector<wxWeakRef<TimerDialog>> m_dialogs;
};

// The label must be three characters wide with the number right-aligned, and the gauge full.
TEST_F(CountdownTest, ShowsTheWholeDelayBeforeTheFirstTick)
{
    const struct
    {
        int delay;
        const char* label;
    } cases[] = {{1, "  1"}, {5, "  5"}, {42, " 42"}, {600, "600"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.delay);
        ProbedTimerDialog* dialog = Make(c.delay, 1000, 1);
        EXPECT_EQ(c.label, Label(dialog));
        EXPECT_EQ(c.delay, dialog->Gauge()->GetRange());
        EXPECT_EQ(c.delay, dialog->Gauge()->GetValue());
        EXPECT_TRUE(dialog->codes.empty()) << "nothing is said before the dialog is shown";
    }
}

// A countdown with a title bar or close box could be closed without any code reaching the page.
TEST_F(CountdownTest, FormHasNoCaptionAndTheFixedControls)
{
    ProbedTimerDialog* dialog = Make(5, 1000, 2);
    EXPECT_EQ(1000, dialog->GetId());
    EXPECT_EQ(0, dialog->GetWindowStyleFlag() & (wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX));
    EXPECT_EQ("", dialog->GetTitle());
    EXPECT_EQ("Please wait", dialog->WaitText()->GetLabel());
    EXPECT_EQ(1001, dialog->Gauge()->GetId());
    EXPECT_EQ(1002, dialog->ReadForceButton()->GetId());
    EXPECT_EQ("Read Force", dialog->ReadForceButton()->GetLabel());
    EXPECT_EQ(1003, dialog->CancelButton()->GetId());
    EXPECT_EQ("Cancel", dialog->CancelButton()->GetLabel());
    EXPECT_EQ(15, dialog->CountdownLabel()->GetFont().GetPointSize());
}

// Codes in order, one per tick, the last tick completing; labels follow the seconds left; a tick
// after completion (before the owner's deferred destruction) must not speak again.
TEST_F(CountdownTest, TicksCountDownAndCompleteOnce)
{
    const struct
    {
        int delay;
        std::vector<int> codes;
        std::vector<std::string> labels; // after each tick but the last
    } cases[] = {
        {1, {-1, 5100}, {}},
        {5, {-1, 4, 3, 2, 1, 5100}, {"  4", "  3", "  2", "  1"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.delay);
        ProbedTimerDialog* dialog = Make(c.delay, 1000, 3);
        dialog->Show(true);
        std::vector<std::string> labels;
        for (int tick = 0; tick < c.delay; ++tick)
        {
            dialog->Tick();
            if (tick + 1 < c.delay)
                labels.push_back(Label(dialog));
        }
        EXPECT_EQ(c.labels, labels);
        EXPECT_FALSE(dialog->IsShown()) << "completion closes (hides) the dialog";
        dialog->Tick();
        dialog->Tick();
        EXPECT_EQ(c.codes, dialog->codes);
        EXPECT_EQ(std::vector<int>(c.codes.size(), 3), dialog->chambers);
    }
}

// A countdown on a page that is not selected is hidden: it goes on, and showing it again says -1.
TEST_F(CountdownTest, HiddenCountdownGoesOnAndSaysSoWhenShownAgain)
{
    ProbedTimerDialog* dialog = Make(3, 1000, 4);
    dialog->Show(true);
    dialog->Hide();
    dialog->Tick();
    dialog->Show(true);
    dialog->Tick();
    dialog->Tick();
    EXPECT_EQ((std::vector<int>{-1, 2, -1, 1, 5100}), dialog->codes);
}

// Each terminal code reaches a slot that destroys the dialog, as the page does, while the dialog
// still runs code after emitting; a tick before the deferred destruction adds nothing (a 5100
// after a cancel would add a point the user abandoned).
TEST_F(CountdownTest, TerminalCodesReachASlotThatDestroysTheDialog)
{
    const struct
    {
        const char* name;
        int delay;
        std::function<void(ProbedTimerDialog*)> act;
        int code;
    } cases[] = {
        {"read force", 5, [](ProbedTimerDialog* d) { ProbedTimerDialog::Click(d->ReadForceButton()); }, 5105},
        {"cancel", 5, [](ProbedTimerDialog* d) { ProbedTimerDialog::Click(d->CancelButton()); }, 5101},
        {"complete", 1, [](ProbedTimerDialog* d) { d->Tick(); }, 5100},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProbedTimerDialog* dialog = Make(c.delay, 1000, 2);
        dialog->m_signal.connect([dialog](int code, int) {
            if (code != -1 && (code < 1 || code > 600))
                dialog->Destroy();
        });
        wxWeakRef<TimerDialog> alive(dialog);
        dialog->Show(true);
        c.act(dialog);
        dialog->Tick();
        EXPECT_EQ((std::vector<int>{-1, c.code}), dialog->codes);
        EXPECT_FALSE(dialog->IsShown());
        ASSERT_TRUE(PumpUntil([&alive] { return !alive; }, 2000)) << "the deferred destruction happens";
    }
}

// Which forces count: the five mN samples of the chamber's own channel from forces updates only,
// averaged in double precision (a float sum loses the small samples beside a large one).
TEST_F(CountdownTest, AveragesTheFiveSamplesOfItsOwnChannel)
{
    const struct
    {
        const char* name;
        int chamber;
        std::vector<DeviceUpdate> updates;
        float average;
    } cases[] = {
        {"own channel, all five samples, forces only",
         3,
         {OfType(DeviceUpdateType::Connected, 7777.0f), Forces(2, {100, 101, 99, 100, 102}),
          OfType(DeviceUpdateType::Disconnected, 8888.0f), Forces(2, {1, 2, 3, 4, 5})},
         static_cast<float>(517.0 / 10.0)},
        {"chamber 1 is channel 0", 1, {Forces(0, {-2.5f, -2.5f, -2.5f, -2.5f, -2.5f}, 40.0f)}, -2.5f},
        {"summed in double", 4, {Forces(3, {16777216.0f, 1, 1, 1, 1})}, static_cast<float>(16777220.0 / 5.0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An averaging window longer than the delay takes everything from the start on.
        ProbedTimerDialog* dialog = Make(5, 10000, c.chamber);
        PublishAndSettle(c.updates);
        EXPECT_TRUE(dialog->HasSamples());
        EXPECT_EQ(c.average, dialog->GetAverage());
    }
}

// A garbled reply (NaN or infinity in the channel, as a force reply whose code is not examined can
// decode to) made the mean NaN or infinite and so the point. Such updates are left out: the mean
// is that of the good ones, and with none there are no samples (the page then reads at once).
TEST_F(CountdownTest, GarbledForcesAreLeftOut)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        std::vector<DeviceUpdate> updates;
        bool hasSamples;
        float average;
    } cases[] = {
        {"NaN between good replies",
         {Forces(0, {1, 1, 1, 1, 1}), Forces(0, {nan, nan, nan, nan, nan}), Forces(0, {3, 3, 3, 3, 3})},
         true,
         2.0f},
        {"one infinite sample spoils its reply",
         {Forces(0, {5, 5, 5, 5, 5}), Forces(0, {7, 7, inf, 7, 7})},
         true,
         5.0f},
        {"minus infinity", {Forces(0, {-inf, -inf, -inf, -inf, -inf}), Forces(0, {4, 4, 4, 4, 4})}, true, 4.0f},
        {"another channel's NaN does not matter", {Forces(0, {6, 6, 6, 6, 6}, nan)}, true, 6.0f},
        {"nothing but garbled replies",
         {Forces(0, {nan, nan, nan, nan, nan}), Forces(0, {inf, 1, 1, 1, 1})},
         false,
         0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProbedTimerDialog* dialog = Make(5, 10000, 1);
        PublishAndSettle(c.updates);
        EXPECT_EQ(c.hasSamples, dialog->HasSamples());
        EXPECT_EQ(c.average, dialog->GetAverage());
    }
}

// Forces outside the averaging window are not collected; "Read Force" then finds no samples.
TEST_F(CountdownTest, NothingIsCollectedOutsideTheAveragingWindow)
{
    const struct
    {
        const char* name;
        int delay;
        int averagingMs;
    } cases[] = {{"no averaging", 5, 0}, {"window not open yet", 5, 1000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProbedTimerDialog* dialog = Make(c.delay, c.averagingMs, 1);
        dialog->Show(true);
        PublishAndSettle({Forces(0, {5, 5, 5, 5, 5}), Forces(0, {6, 6, 6, 6, 6})});
        ProbedTimerDialog::Click(dialog->ReadForceButton());
        EXPECT_EQ((std::vector<int>{-1, 5105}), dialog->codes);
        EXPECT_FALSE(dialog->HasSamples());
        EXPECT_EQ(0.0f, dialog->GetAverage());
    }
}

// Values the settings never give: a delay of 0 would never complete and one above 600 would send
// seconds-left codes that read as terminal ones; a chamber outside 1..4 has no channel to read.
TEST_F(CountdownTest, OutOfRangeArgumentsAreReportedAndMadeHarmless)
{
    {
        AssertRecorder::ExpectAssertions expect;
        ProbedTimerDialog* dialog = Make(0, 1000, 1);
        dialog->Show(true);
        dialog->Tick();
        EXPECT_EQ((std::vector<int>{-1, 5100}), dialog->codes);
        ASSERT_EQ(1u, expect.Conditions().size());
        EXPECT_NE(std::string::npos, expect.Conditions()[0].find("delaySeconds"));
    }
    {
        AssertRecorder::ExpectAssertions expect;
        ProbedTimerDialog* dialog = Make(5200, 1000, 1);
        EXPECT_EQ("600", Label(dialog));
        EXPECT_EQ(1u, expect.Conditions().size());
    }
    {
        AssertRecorder::ExpectAssertions expect;
        ProbedTimerDialog* dialog = Make(5, 10000, 5);
        PublishAndSettle({Forces(3, {5, 5, 5, 5, 5})});
        EXPECT_FALSE(dialog->HasSamples());
        ASSERT_EQ(1u, expect.Conditions().size());
        EXPECT_EQ("chamber >= 1 && chamber <= static_cast<int>(DeviceStatus::MaxChannels)",
                  expect.Conditions()[0]);
    }
}

// Updates keep coming on the polling thread while dialogs come and go: an update handed over
// for a dialog that is gone meanwhile must not touch it (the sanitizer builds see any access),
// and a destroyed dialog's subscriber leaves the publisher.
TEST_F(CountdownTest, DialogsGoWhileUpdatesAreInFlight)
{
    std::atomic<bool> stop{false};
    std::atomic<int> published{0};
    std::thread polling([&] {
        const DeviceUpdate update = Forces(1, {3, 3, 3, 3, 3});
        while (!stop)
        {
            Device::Instance()->GetPublisher().Publish(update);
            ++published;
            std::this_thread::yield();
        }
    });

    int collected = 0;
    for (int round = 0; round < 40; ++round)
    {
        auto* dialog = new ProbedTimerDialog(5, 10000, 2);
        dialog->Timer().Stop();
        const int before = published;
        PumpUntil([&] { return published > before + 20; }, 1000);
        collected += dialog->HasSamples() ? 1 : 0;
        if (round % 2 == 0)
        {
            delete dialog; // at once: what it was handed is still queued
        }
        else
        {
            wxWeakRef<TimerDialog> alive(dialog);
            dialog->Destroy(); // deferred, as the page does it
            PumpUntil([&alive] { return !alive; }, 1000);
        }
        dc::async::ProcessMainThreadTasks();
    }
    stop = true;
    polling.join();
    PumpUntil([] { return false; }, 50);

    EXPECT_GT(collected, 0) << "the updates did reach the live dialogs";
    Device::Instance()->GetPublisher().Subscribe({}); // drops entries whose subscriber has gone
    EXPECT_EQ(0u, Device::Instance()->GetPublisher().GetEntryCount());
}
} // namespace
