#pragma once
// The application's surroundings for main-window tests: a temporary home for the settings, the
// application-wide settings, the main-thread queue drained at idle and the device task on the pool,
// all as at start-up. The pool stops when the test binary ends (its stop event stays set).
#include "QelNormFrame.h"
#include "QelNormTab.h"
#include "TempHome.h"
#include "WindowTesting.h"

#include <gtest/gtest.h>
#include <wx/notebook.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>

class TimerDialog;
class wxTextCtrl;

class ShellEnvironment : public testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<TempHome> home;
};

// A shown main window, destroyed afterwards unless the test closed it.
class FrameTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    wxNotebook* Notebook() const;
    QelNormTab* Page(size_t index) const;
    wxString StatusText() const;
    // Sends a menu command as a click on the item would.
    void Command(int id);

    wxWeakRef<QelNormFrame> frame;
};

// A main window with a temporary folder for the files a test writes, removed afterwards.
class FolderFrameTest : public FrameTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    wxString PathOf(const wxString& name) const { return folder + "/" + name; }
    // Loads chamber index + 1 of the fixture below into that page through its own element reader.
    void FillPage(size_t index);

    wxString folder;
};

// A main window with a Zelk attached and connected, reporting the same force on every channel.
class ZelkFrameTest : public FolderFrameTest
{
protected:
    explicit ZelkFrameTest(float force) : m_force(force) {}
    void SetUp() override;
    void TearDown() override;

    // Brings chamber 1 back to a page without points, answering New's question when it asks.
    void ClearPage();
    // Add Point on chamber 1 at the micrometer, with a countdown of delay seconds whose last second
    // is averaged; false when no countdown started.
    bool StartCountdown(const char* micrometer = "1000", int delay = 3);

    int m_zelk = 0; // the simulator's device id

private:
    float m_force;
};

// Presses Add Point on the page at the micrometer, with the page's delay and averaging times set
// first, as a click on the button does; whether a reading started.
bool PressAddPoint(QelNormTab* page, const char* micrometer, int delaySeconds, int averagingSeconds);

// The countdown dialog shown, or null.
TimerDialog* OpenCountdown();

// The two text settings of a chamber page's description and user panel.
enum class InfoField
{
    Description,
    User,
};

// The page's description or user field (also of any window that holds the panel); null when there
// is none.
wxTextCtrl* DescriptionOrUserField(wxWindow* page, InfoField which);

// A chamber element as the data file holds it: a zero point and three readings, the last past the
// target pressure so that the chamber has a result; the values differ from chamber to chamber.
wxString ChamberFixture(int chamber);

// What a real Return key press did to a box shown for real.
struct ReturnOnBox
{
    bool pressed = false;      // Return was pressed while the box could be up
    bool escapeNeeded = false; // Return did not end the box; Escape did
};

// Runs open, during which a box is shown for real: Return is pressed once the box has had time to
// appear and take the focus; a second key, Escape, only if Return did not end it, so that the test
// cannot hang.
ReturnOnBox PressReturnWhile(const std::function<void()>& open);
