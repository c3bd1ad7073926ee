// The preloadable simulator in a program linked against the real hidapi: run with LD_PRELOAD
// and the VANTREL_HIDSIM_* variables that the test registration sets.
#include "instrument/DeviceVorn.h"
#include "instrument/DeviceZelk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

TEST(HidSimPreloadTest, RealHidapiCallsReachTheSimulatedInstrument)
{
    const char* preload = std::getenv("LD_PRELOAD");
    if (!preload || std::string(preload).find("vantrel_hidsim_preload") == std::string::npos)
        GTEST_SKIP() << "run through ctest, which preloads the simulator";

    EXPECT_FALSE(DeviceZelk().Find());
    DeviceVorn vorn;
    ASSERT_TRUE(vorn.Find()) << "the preloaded simulator should answer hid_enumerate";
    ASSERT_EQ(1, vorn.Open());
    std::string text;
    ASSERT_TRUE(vorn.ReadDeviceInfo(text));
    EXPECT_EQ("SIM-VORN", text);
    EXPECT_FALSE(vorn.ReportsMilliNewton());
    DeviceStatus status;
    ASSERT_TRUE(vorn.ReadForces(status, true));
    EXPECT_EQ(1.5f, status.forceGram[0][0]);
    EXPECT_EQ(static_cast<float>(1.5f * 9.80665), status.forceMilliNewton[0][0]);
    EXPECT_EQ(-2.0f, status.forceGram[1][4]);
}

} // namespace
