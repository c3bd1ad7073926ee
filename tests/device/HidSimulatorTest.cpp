// The simulator itself: its configuration from the environment (used by the preloadable
// library) and its safety while one thread reads and another changes the instrument.
#include "HidSimulator.h"
#include "instrument/DeviceQuib.h"
#include "instrument/DeviceVorn.h"
#include "instrument/DeviceZelk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace
{

class HidSimulatorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        hidsim::Reset();
        Clear();
    }
    void TearDown() override
    {
        Clear();
        hidsim::Reset();
    }
    static void Clear()
    {
        for (const char* name : {"VANTREL_HIDSIM_FAMILY", "VANTREL_HIDSIM_FORCES", "VANTREL_HIDSIM_UNIT",
                                 "VANTREL_HIDSIM_MODEL", "VANTREL_HIDSIM_UNANSWERED", "VANTREL_HIDSIM_LOG"})
            unsetenv(name);
    }
};

// Attaches what the environment names, which must be the given number of instruments and no error.
void ConfigureWithoutErrors(std::size_t instruments)
{
    std::vector<std::string> errors;
    EXPECT_EQ(instruments, hidsim::ConfigureFromEnvironment(errors).size());
    ASSERT_TRUE(errors.empty()) << errors.front();
}

// Finds, opens and identifies the model's instrument, as the polling loop does.
void Identify(ISupportedDevices& model)
{
    ASSERT_TRUE(model.Find());
    ASSERT_EQ(1, model.Open());
    std::string text;
    ASSERT_TRUE(model.ReadDeviceInfo(text));
}

TEST_F(HidSimulatorTest, EnvironmentAttachesConfiguredInstruments)
{
    setenv("VANTREL_HIDSIM_FAMILY", "quib, Vorn", 1);
    setenv("VANTREL_HIDSIM_FORCES", "1.5,-2,,4e1", 1);
    setenv("VANTREL_HIDSIM_UNIT", "g", 1);
    setenv("VANTREL_HIDSIM_MODEL", "0x14", 1);
    ASSERT_NO_FATAL_FAILURE(ConfigureWithoutErrors(2));

    DeviceVorn vorn;
    ASSERT_NO_FATAL_FAILURE(Identify(vorn));
    EXPECT_FALSE(vorn.ReportsMilliNewton());
    DeviceStatus status;
    ASSERT_TRUE(vorn.ReadForces(status, true));
    const float grams[] = {1.5f, -2.0f, 0.0f, 40.0f};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(grams[c], status.forceGram[c][0]) << c;

    DeviceQuib quib;
    ASSERT_NO_FATAL_FAILURE(Identify(quib));
    EXPECT_EQ(1, quib.GetChannelCount());
    ASSERT_TRUE(quib.ReadForces(status, true));
    EXPECT_EQ(-2.0f, status.forceMilliNewton[1][0]);

    EXPECT_FALSE(DeviceZelk().Find());
}

// The preloaded program can meet an instrument that identifies itself and then answers no force
// request, as one that falls silent once connected; the log tells a script each request as it
// comes, answered or not.
TEST_F(HidSimulatorTest, EnvironmentLeavesChosenCommandsUnanswered)
{
    const std::string log = testing::TempDir() + "hidsim-requests.txt";
    std::remove(log.c_str());
    setenv("VANTREL_HIDSIM_FAMILY", "zelk", 1);
    setenv("VANTREL_HIDSIM_UNANSWERED", "0x7000", 1);
    setenv("VANTREL_HIDSIM_LOG", log.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(ConfigureWithoutErrors(1));
    DeviceZelk zelk;
    ASSERT_NO_FATAL_FAILURE(Identify(zelk));
    DeviceStatus status;
    EXPECT_FALSE(zelk.ReadForces(status, true));

    std::ifstream in(log);
    std::stringstream lines;
    lines << in.rdbuf();
    EXPECT_EQ("request zelk 0x7002\nrequest zelk 0x7000\n", lines.str());
    std::remove(log.c_str());
}

// A value the simulator cannot read is reported and ignored; the rest still applies.
TEST_F(HidSimulatorTest, EnvironmentErrorsAreReportedNotFatal)
{
    const struct
    {
        const char* variable;
        const char* value;
        std::size_t attached;
    } cases[] = {
        {"VANTREL_HIDSIM_FAMILY", "zelk,nope", 1}, {"VANTREL_HIDSIM_FORCES", "1,abc", 1},
        {"VANTREL_HIDSIM_FORCES", "1,2,3,4,5", 1}, {"VANTREL_HIDSIM_UNIT", "kg", 1},
        {"VANTREL_HIDSIM_MODEL", "0x1FF", 1},      {"VANTREL_HIDSIM_MODEL", "two", 1},
        {"VANTREL_HIDSIM_UNANSWERED", "0x10000", 1}, {"VANTREL_HIDSIM_UNANSWERED", "forces", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        hidsim::Reset();
        Clear();
        setenv("VANTREL_HIDSIM_FAMILY", "zelk", 1);
        setenv(c.variable, c.value, 1);
        std::vector<std::string> errors;
        EXPECT_EQ(c.attached, hidsim::ConfigureFromEnvironment(errors).size());
        ASSERT_EQ(1u, errors.size());
        EXPECT_NE(std::string::npos, errors[0].find(c.variable));
    }
}

// One thread polls while another changes forces and unplugs: every reply is whole (both
// channels from the same setting) and nothing races.
TEST_F(HidSimulatorTest, PollingWhileTheTestChangesTheInstrument)
{
    const auto quib = hidsim::Attach(hidsim::Family::Quib);
    hidsim::SetForces(quib, {0.0f, 0.0f, 0.0f, 0.0f});
    std::atomic<bool> done{false};
    std::atomic<int> good{0}, torn{0};
    std::thread poller([&] {
        DeviceQuib model;
        std::string text;
        while (!done)
        {
            if (!model.IsOpen())
            {
                if (!model.Find() || !model.Open() || !model.ReadDeviceInfo(text))
                    continue;
            }
            DeviceStatus status;
            if (!model.ReadForces(status, true))
            {
                model.Close();
                continue;
            }
            ++good;
            if (status.forceMilliNewton[1][0] != 2.0f * status.forceMilliNewton[0][0])
                ++torn;
        }
    });
    for (int i = 1; i <= 300; ++i)
    {
        hidsim::SetForces(quib, {static_cast<float>(i), static_cast<float>(2 * i), 0.0f, 0.0f});
        if (i % 50 == 0)
        {
            hidsim::Detach(quib);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            hidsim::Reattach(quib);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    done = true;
    poller.join();
    EXPECT_GT(good.load(), 0);
    EXPECT_EQ(0, torn.load());
}

} // namespace
