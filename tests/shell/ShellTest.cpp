// The main window against the HID simulator: the device task started as at start-up, the
// connection shown in the status bar, and an orderly stop of the pool with the window gone.
// The pool's stop event stays set once set: the stop is the last test.
#include "HidSimulator.h"
#include "QelNorm.h"
#include "QelNormFrame.h"
#include "WindowTesting.h"
#include "instrument/Async.h"

#include <gtest/gtest.h>
#include <wx/statusbr.h>

#include <chrono>
#include <vector>

namespace
{
wxString StatusOf(QelNormFrame* frame)
{
    return frame->GetStatusBar()->GetStatusText(0);
}

TEST(QelNormFrame, TitleNamesTheDataFile)
{
    auto* frame = new QelNormFrame();
    EXPECT_EQ(frame->GetTitle(), "Vantrel");
    frame->UpdateTitle(L"rat 12.xml");
    EXPECT_EQ(frame->GetTitle(), "Vantrel - rat 12.xml");
    frame->UpdateTitle(L"");
    EXPECT_EQ(frame->GetTitle(), "Vantrel");
    frame->Destroy();
    PumpUntil([] { return false; }, 20);
}

TEST(QelNormFrame, StatusBarFollowsTheInstrumentUntilThePoolStops)
{
    hidsim::Reset();
    dc::async::SetMainThread();
    auto* frame = new QelNormFrame();
    std::vector<bool> told;
    frame->m_deviceConnectedSignal.connect([&](bool connected) { told.push_back(connected); });
    frame->Show();
    StartDeviceTask();

    // Start-up says "not connected" (from the device and from the loop).
    ASSERT_TRUE(PumpUntil([&] { return told.size() >= 2; }, 5000));
    EXPECT_EQ(StatusOf(frame), "");
    EXPECT_EQ(told, std::vector<bool>(2, false));

    const auto zelk = hidsim::Attach(hidsim::Family::Zelk);
    hidsim::SetForces(zelk, {12.5f, 3.0f, 0.0f, 7.25f});
    ASSERT_TRUE(PumpUntil([&] { return StatusOf(frame) == "Device is connected"; }, 10000));
    EXPECT_EQ(told.back(), true);
    PumpUntil([] { return false; }, 200);
    Capture(frame->GetStatusBar()).SaveFile(VANTREL_TEST_OUTPUT_DIR "/status-bar-connected.png", wxBITMAP_TYPE_PNG);

    // Unplugged: the next failed force read says so.
    hidsim::Detach(zelk);
    ASSERT_TRUE(PumpUntil([&] { return StatusOf(frame).empty(); }, 10000));
    EXPECT_EQ(told.back(), false);

    // The window goes first, while the loop still publishes; then the pool stops within one wait.
    hidsim::Reattach(zelk);
    frame->Destroy();
    PumpUntil([] { return false; }, 1500);
    dc::async::GetStopEvent()->Set();
    const auto start = std::chrono::steady_clock::now();
    dc::async::Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(hidsim::OpenHandleCount(zelk), 0);
}
} // namespace
