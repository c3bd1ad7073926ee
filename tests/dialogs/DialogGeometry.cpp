/*
 * Measures dialogs as the X server shows them: FrameOnScreen asks the widget library, through two
 * functions looked up in the running process, for a top-level window's outer rectangle.
 * WaitUntilSettled pumps events until that rectangle is known and stays still. GeometryFaults and
 * SaveScreenshot then read it to check centring or to crop a screenshot. An empty rectangle from
 * FrameOnScreen means the lookup or the window failed, and each caller meets it as such.
 */
#include "DialogGeometry.h"

#include "Wait.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/statbox.h>
#include <wx/toplevel.h>
#include <wx/time.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>

#ifndef VANTREL_TEST_OUTPUT_DIR
// Without a build setting, screenshots land in the current working directory.
#define VANTREL_TEST_OUTPUT_DIR "."
#endif

namespace
{
// The two calls of the widget library that tell where the display has a window, looked up in the
// running process (the toolkit has loaded the library; its headers are not needed for two calls).
struct GdkRect
{
    // Four ints in this order, matching the rectangle the library fills in.
    int x, y, width, height;
};
using GetWindowFunction = void* (*)(void* widget);
using GetFrameExtentsFunction = void (*)(void* window, GdkRect* rect);

// How far a centred dialog's centre may lie from its parent's: rounding of odd differences and a
// border's width, nothing like a misplaced dialog.
constexpr int kCentreTolerance = 4;

// For example, (10, 20, 300, 200) becomes "10,20 300x200".
std::string Text(const wxRect& r)
{
    std::ostringstream out;
    out << r.x << "," << r.y << " " << r.width << "x" << r.height;
    return out.str();
}

// The controls below window, containers (panels, static boxes) left out.
void CollectControls(wxWindow* window, std::vector<wxWindow*>& controls)
{
    for (wxWindow* child : window->GetChildren())
    {
        // A child top-level window, such as an owned dialog, is not laid out inside this one.
        if (child->IsTopLevel())
            continue;
        // Containers are left out but still searched, so the controls inside them count.
        if (!dynamic_cast<wxPanel*>(child) && !dynamic_cast<wxStaticBox*>(child))
            controls.push_back(child);
        CollectControls(child, controls);
    }
}
} // namespace

bool UnderWindowManager()
{
    const char* flag = std::getenv("VANTREL_UNDER_WM");
    // Only exactly "1" turns it on; any other value or an unset variable means no.
    return flag && std::string(flag) == "1";
}

wxRect FrameOnScreen(wxWindow* topLevel)
{
    // Static, so the lookups happen once per process; RTLD_DEFAULT searches the libraries already
    // loaded.
    static const auto getWindow = reinterpret_cast<GetWindowFunction>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static const auto getFrameExtents =
        reinterpret_cast<GetFrameExtentsFunction>(dlsym(RTLD_DEFAULT, "gdk_window_get_frame_extents"));
    if (!getWindow || !getFrameExtents)
        return wxRect();
    void* window = getWindow(topLevel->GetHandle());
    if (!window)
        return wxRect();
    // Zeroed, so a call that writes nothing leaves an empty rectangle.
    GdkRect frame{};
    getFrameExtents(window, &frame);
    return wxRect(frame.x, frame.y, frame.width, frame.height);
}

bool WaitUntilSettled(wxWindow* topLevel)
{
    // First wait up to 5 s for the window to be mapped and its frame known.
    if (!PumpUntil([&] { return topLevel->IsShownOnScreen() && !FrameOnScreen(topLevel).IsEmpty(); }, 5000))
        return false;
    // Settled: the same rectangle for 300 ms on end.
    wxRect last = FrameOnScreen(topLevel);
    wxLongLong since = wxGetLocalTimeMillis();
    return PumpUntil(
        [&] {
            const wxRect now = FrameOnScreen(topLevel);
            // Any change restarts the 300 ms, so a change at 1000 ms means it settles at 1300 ms.
            if (now != last)
            {
                last = now;
                since = wxGetLocalTimeMillis();
            }
            return wxGetLocalTimeMillis() - since >= 300;
        },
        5000);
}

std::string GeometryFaults(wxDialog* dialog, int margin)
{
    std::ostringstream faults;
    // Client area in screen coordinates, comparable with each control's GetScreenRect.
    const wxRect client(dialog->ClientToScreen(wxPoint(0, 0)), dialog->GetClientSize());
    std::vector<wxWindow*> controls;
    CollectControls(dialog, controls);
    wxRect inner = client;
    // Shrinks every side by margin: a 400x300 client at margin 15 leaves 370x270.
    inner.Deflate(margin);
    for (wxWindow* control : controls)
    {
        const wxRect rect = control->GetScreenRect();
        const wxSize best = control->GetBestSize();
        if (rect.width < best.x || rect.height < best.y)
            faults << "the control \"" << control->GetLabel() << "\" is " << rect.width << "x" << rect.height
                   << ", smaller than its best " << best.x << "x" << best.y << "\n";
        if (!inner.Contains(rect))
            faults << "the control \"" << control->GetLabel() << "\" at " << Text(rect) << " lies within "
                   << margin << " pixels of the dialog's edge " << Text(client) << "\n";
    }

    if (std::none_of(controls.begin(), controls.end(), [](wxWindow* w) { return dynamic_cast<wxButton*>(w); }))
        faults << "no button\n";

    // The parent's top-level window, so a dialog opened from a page is compared with the main
    // window.
    wxWindow* parent = dialog->GetParent() ? wxGetTopLevelParent(dialog->GetParent()) : nullptr;
    if (!parent)
    {
        faults << "no parent\n";
        // Without a parent the centring check is skipped.
        return faults.str();
    }
    const wxRect own = FrameOnScreen(dialog);
    const wxRect theirs = FrameOnScreen(parent);
    // Integer halves: x 100 and width 301 give a centre of 250.
    const wxPoint ownCentre(own.x + own.width / 2, own.y + own.height / 2);
    const wxPoint theirCentre(theirs.x + theirs.width / 2, theirs.y + theirs.height / 2);
    // Each axis is checked on its own, so a 4-pixel difference on both still passes.
    if (std::abs(ownCentre.x - theirCentre.x) > kCentreTolerance ||
        std::abs(ownCentre.y - theirCentre.y) > kCentreTolerance)
        faults << "the dialog at " << Text(own) << " is not centred on its parent at " << Text(theirs) << "\n";
    return faults.str();
}

bool SaveScreenshot(wxWindow* topLevel, const std::string& name)
{
    // Taken from the X server (ImageMagick's import), so it shows what the display really holds.
    topLevel->Refresh();
    topLevel->Update();
    // The condition is never true, so this always pumps the full 100 ms and lets the display catch
    // up.
    PumpUntil([] { return false; }, 100);
    const wxRect frame = FrameOnScreen(topLevel);
    const std::string path =
        std::string(VANTREL_TEST_OUTPUT_DIR) + "/" + name + (UnderWindowManager() ? "_wm" : "") + ".png";
    std::ostringstream command;
    // Crops the root window to WxH+X+Y; +repage drops the crop's offset from the saved image.
    command << "import -window root -crop " << frame.width << "x" << frame.height << "+" << frame.x << "+" << frame.y
            << " +repage '" << path << "'";
    // True only when the command exits with status 0.
    return std::system(command.str().c_str()) == 0;
}
