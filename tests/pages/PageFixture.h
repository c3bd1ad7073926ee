#pragma once
// A chamber page in a frame of its own, with the signals the main window fires, a host that
// records title updates, settings in a temporary home, and the sound player replaced by a
// recorder. The binary's environment registers the main thread, runs posted tasks at idle and
// starts the instrument's polling loop against the HID simulator.
#include "ChangeReading.h"
#include "ModalTesting.h"
#include "QelNormTab.h"
#include "TempHome.h"

#include <boost/signals2/signal.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <string>
#include <vector>

class TimerDialog;
class wxButton;
class wxGrid;
class wxTextCtrl;

// Stands in for the main window: keeps every title the page asks for.
class RecordingHost : public PageHost
{
public:
    void UpdateTitle(const wxString& fileName) override { titles.push_back(fileName); }
    std::vector<wxString> titles;
};

// What the reading editor showed, and how to answer it.
struct ReadingEntry
{
    int answer = wxID_OK;
    double micrometer = 0.0; // typed in before OK
    double force = 0.0;
    // Seen when the dialog opened.
    wxString title;
    double shownMicrometer = -1.0;
    double shownForce = -1.0;
};

// Answers the reading editor: records what it shows, then "types" the entry's values.
class ExpectReadingEntry : public wxExpectModalBase<ChangeReading, ExpectReadingEntry>
{
public:
    explicit ExpectReadingEntry(ReadingEntry& entry) : m_entry(entry) {}

protected:
    int OnInvoked(ChangeReading* dialog) const override;

private:
    ReadingEntry& m_entry;
};

class PageFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the page (after writing any settings or test-readings files) and waits until the
    // work it posts at construction has run.
    QelNormTab* MakePage(int chamber = 1);
    // Writes a file into the settings folder.
    void WriteSettingsFile(const std::string& name, const std::string& text);

    wxTextCtrl* Field() const;
    wxButton* AddPointButton() const;
    wxGrid* Grid() const;
    wxString Cell(int row, int column) const;
    // The open countdown dialog, or null.
    TimerDialog* Countdown() const;
    // The update-UI rules, as the idle time would run them.
    void UpdateUI() const;
    // "Add Point" pressed.
    void PressAddPoint() const;
    // A zero point and readings, straight into the calculation.
    void AddPoints(double x0, double f0, const std::vector<std::pair<double, double>>& readings);

    // Any dialog that no test expects fails the test instead of hanging it.
    GTestModalHook m_unexpectedDialogs{__FILE__, __LINE__, "PageFixture"};
    TempHome m_home;
    AppConfiguration m_appConfiguration;
    boost::signals2::signal<void(bool)> m_online;
    boost::signals2::signal<void(int, bool)> m_tab;
    RecordingHost m_host;
    wxFrame* m_frame = nullptr;
    QelNormTab* m_page = nullptr;
    std::vector<wxString> m_sounds; // files the page asked to play
};

// Runs the event loop (posted tasks included) until done holds or the time runs out.
bool Pump(const std::function<bool()>& done, int timeoutMs);
