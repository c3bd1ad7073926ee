// Where a dialog centred on the main window goes: centred, but never beyond the edges of the
// display, whichever edge the main window crosses.
#include "forms/DialogPlacement.h"

#include <gtest/gtest.h>

// A dialog simply centred on a main window that lies partly off the display was itself partly
// off it, its buttons out of reach.
TEST(DialogPlacement, CentredOnTheWindowAndKeptOnTheDisplay)
{
    // A display of 1280 x 1024 whose usable part starts below a 24-pixel panel.
    const wxRect area(0, 24, 1280, 1000);
    const wxSize dialog(300, 200);
    const struct
    {
        const char* name;
        wxRect window;
        wxSize size;
        wxRect area;
        wxPoint expected;
    } cases[] = {
        {"window inside: centred on it", {100, 100, 800, 600}, dialog, area, {350, 300}},
        {"off the left edge", {-700, 100, 800, 600}, dialog, area, {0, 300}},
        {"off the right edge", {1000, 100, 800, 600}, dialog, area, {980, 300}},
        {"off the top, above the panel", {100, -500, 800, 600}, dialog, area, {350, 24}},
        {"off the bottom", {100, 900, 800, 600}, dialog, area, {350, 824}},
        {"off a corner", {-700, 900, 800, 600}, dialog, area, {0, 824}},
        {"a window larger than the display", {-100, -100, 1480, 1224}, dialog, area, {490, 412}},
        {"wider than the display: its left edge shows", {100, 100, 800, 600}, {1400, 200}, area, {0, 300}},
        {"taller than the display: its top shows", {100, 100, 800, 600}, {300, 1100}, area, {350, 24}},
        {"on a second display to the right", {1400, 100, 800, 600}, dialog, {1280, 0, 1920, 1080}, {1650, 300}},
        {"off the far edge of the second display", {2900, 100, 800, 600}, dialog, {1280, 0, 1920, 1080}, {2900, 300}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CentredWithin(c.window, c.size, c.area), c.expected);
    }
}
