// main() of the test binaries that need the toolkit's base library but no display.
#include "AssertRecorder.h"

#include <gtest/gtest.h>
#include <wx/init.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    AssertRecorder::Install();
    wxInitializer initializer;
    if (!initializer.IsOk())
        return 1;
    return RUN_ALL_TESTS();
}
