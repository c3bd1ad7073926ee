#pragma once

#include "Calculation.h"
#include "ChamberXml.h"
#include "Configuration.h"
#include "PageHost.h"
#include "ReadingsTestFile.h"
#include "instrument/Async.h"

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/signals2/trackable.hpp>
#include <wx/panel.h>
#include <wx/timer.h>

#include <deque>
#include <memory>
#include <string>

class Controller;
class SettingsPanel;
class TimerDialog;
class wxButton;
class wxGrid;
class wxGridEvent;
class wxMenu;
class wxTextCtrl;
class wxUpdateUIEvent;
class wxXmlNode;

// Window ids of a chamber page's controls and of its grid's context menu.
enum QelNormTabId
{
    ID_MICROMETER = 401,
    ID_ADD_POINT = 402,
    ID_READINGS_GRID = 403,
    ID_GRAPH = 404,
    ID_CHANGE_POINT = 409,
    ID_DELETE_POINT = 410,
};

// The page of one chamber: micrometer entry, readings grid, settings and graph, and the roads by
// which points are added (typed in, after a countdown, or read at once from the instrument),
// changed and deleted. Everything here runs on the GUI thread; only the immediate reading waits
// on a pool thread and comes back through the main-thread queue.
class QelNormTab : public wxPanel, public boost::signals2::trackable
{
public:
    // The largest number of readings after the zero point that "Add Point" accepts.
    static constexpr int MaxReadings = 15;
    // The largest micrometer position the field takes (µm).
    static constexpr double MaxMicrometer = 99999;
    // How long the immediate reading waits for the instrument's next forces.
    static constexpr int ImmediateReadingTimeoutMs = 5000;

    // frame may be null. signal: the instrument's connection (true on connect); tabSignal: a
    // chamber's page became selected (true) or left (false). Both must outlive the page or be
    // disconnected by it, which its scoped connections do.
    QelNormTab(wxWindow* parent, PageHost* frame, int chamber, boost::signals2::signal<void(bool)>* signal,
               boost::signals2::signal<void(int, bool)>* tabSignal);
    ~QelNormTab() override;

    bool IsModified() const { return m_modified; }
    // The main window's Save, for each page, before the file is written; the file name stays.
    void ClearModified() { m_modified = false; }
    wxString GetFileName() const { return m_fileName; }
    // The title is the caller's business.
    void SetFileName(const wxString& fileName) { m_fileName = fileName; }
    int GetChamber() const { return m_chamber; }
    // Whether there is a result worth exporting: status Success or NoConvergence, a zero point
    // and fitted points.
    bool HasResult() const;
    // unit: 1 mN, 2 g. The unit already in force changes nothing.
    void SetForceUnit(int unit);
    // File > New for this chamber: no points, settings and test readings from their files again.
    void ClearAllReadings();
    // The hand-entry dialog; adds the zero point or a reading. The reading limit applies, with
    // a reading under way counted; the test readings do not.
    void AddManualReading();

    // The chamber's "Chamber" element of the data file; both return 0.
    int SaveToXml(wxXmlNode* rootnode);
    int LoadFromXml(wxXmlNode* node);
    // The chamber's reports; 0 when the whole file was written, 1 when writing it failed (the
    // file that was there before is then kept).
    int ExportToCsv(const wxString& fullPath);
    int ExportToPdf(const wxString& fullPath);
    // The same reports as the bytes of their files: the table (empty without a result), and the
    // report (false when it could not be made).
    std::string CsvBytes() const;
    bool PdfBytes(std::string& bytes);

    // true also clears the data file's name (the readings no longer match it) and the title's.
    void SetModified(bool modified);
    // Grows with every change of the readings, so that a command that asked before replacing
    // them can tell whether more came meanwhile (a countdown ends also while a dialog is open).
    unsigned GetChangeCount() const { return m_changeCount; }
    // Recalculates and fills the grid.
    void RefreshGrid();
    // Copies the chamber's settings into the calculation.
    void ApplySettings();
    // The application-wide unit changed: relabels the force column and refills the grid.
    void UpdateForceUnitLabel();

    // Adds a point measured by the instrument (force in mN) at the micrometer field's value,
    // unless the test readings give the force; then shows the next test micrometer.
    void AddMeasuredReading(bool sound, float force);
    // A reading after the zero point (force in mN).
    void AddReading(double micrometer, double force);
    // The zero point (force in mN).
    void SetInitialReading(double micrometer, double force);
    // Ends a reading attempt that gave no value.
    void ClearPendingRow();

    // What the grid's context menu offers for the current selection.
    void FillPointMenu(wxMenu& menu) const;

    std::shared_ptr<Calculation> GetCalculation() const { return m_calculation; }
    Configuration& GetConfiguration() { return m_configuration; }
    // Judges what was typed into the settings fields and not yet judged, as leaving the field does;
    // false when a value was refused (the command that needs the settings is then not to run).
    bool TakeTypedSettings();
    // Whether "Add Point" and Enter in the micrometer field may start a reading now: no countdown
    // open and no immediate reading in flight (none is while values wait for theirs).
    bool CanStartReading() const;
    // The values entered while a reading was under way that still wait for their own reading.
    size_t QueuedReadings() const { return m_queuedMicrometers.size(); }

private:
    void CreateControls();
    wxPanel* CreateGridAndGraph();
    void SetValidators();
    bool IsZeroPointSet() const { return m_calculation->HasZeroPoint(); }
    // A force in mN as the grid shows it: mN or g.
    double ShownForce(double milliNewton) const;
    wxString ForceColumnLabel() const;
    void WriteZeroPointRow(double micrometer, double force, double ic0);
    void ClearRow(int row);
    // Scrolls the grid just far enough to bring into sight the row of the newest point or, when
    // pending, the row the next point goes to.
    void ShowPointRow(bool pending);
    // Writes the micrometer into its field, and nothing else: a settings field the user is
    // typing in must not be reset by a reading that arrives meanwhile.
    void ShowMicrometer();
    void PlaySoundFile(const wxString& fileName);

    // Before the page's data are replaced: closes a running countdown without a reading and drops
    // the completion of an immediate reading still under way.
    void AbandonReading();
    // The field, button, grid and graph, which a running countdown disables.
    void EnableReadingControls(bool enable);
    // micrometer: where the point goes, as the field stood when the reading was asked for.
    void StartImmediateReading(bool sound, double micrometer);
    // Shows the limit message when the stretches held, and one for a reading under way, leave no
    // room for another; whether it did.
    bool RefuseReadingPastLimit();
    // fieldText: the micrometer field's text when the reading was asked for.
    void CompleteImmediateReading(bool arrived, float force, bool sound, double micrometer,
                                  const wxString& fieldText);
    // A reading has ended (measured, cancelled or failed): the micrometer field gets the keyboard
    // back if it had it when the reading was asked for and the user has not gone on elsewhere.
    void GiveFocusBackToField();

    // The Configuration's change callback: applies the settings, and counts a change of what the
    // data file holds as unsaved data when the page holds a zero point.
    void OnSettingsChanged();
    void OnOnlineChanged(bool connected);
    void OnTabActivated(int chamber, bool active);
    void OnUpdateAddPoint(wxUpdateUIEvent& event);
    void OnUpdateMicrometer(wxUpdateUIEvent& event);
    void OnAddReading(wxCommandEvent& event);
    void OnAddReadingTimerUpdate(int code);
    void OnGridCellRightClick(wxGridEvent& event);
    void OnMenuChangePoint(wxCommandEvent& event);
    void OnMenuDeletePoint(wxCommandEvent& event);

    // Entering values faster than the instrument answers: each value entered while a reading is
    // under way waits in a queue for its own reading, in order; a value refused meanwhile is
    // reported once the queue has drained and the keys have paused, so that no typed key answers
    // the box unseen.
    void BindMicrometerEntry();
    void StartReadingAt(double micrometer);
    void StartCountdown(double micrometer);
    // Judges the field's value entered by Return or while a reading is under way: whether it is
    // taken (into m_micrometer); a refused one is noted for the report.
    bool TakeEnteredValue();
    // A reading has ended (measured, cancelled or failed): the next queued value's starts, or,
    // with none left, the keyboard goes back to the field and the refusals are reported.
    void OnReadingEnded();
    void ReportRefusals();
    // The point that a measured force adds at the micrometer, with what the user typed into the
    // field meanwhile kept there; fieldText: the field's text when the reading started.
    void AddMeasuredKeepingTyped(bool sound, float force, double micrometer, const wxString& fieldText);
    // Stretches held plus those that the reading under way and the queued values will add.
    size_t StretchesToCome() const;
    // The field holds something the user has not entered yet (typed, pasted, or put there as a
    // refused value to correct), rather than what was last entered or what a reading left there.
    bool FieldHasNewValue() const;
    void MarkFieldEntered();
    // A reading that took nothing leaves its value in the field (fieldText, when the field still
    // shows it) to be entered again at once.
    void KeepValueToEnterAgain(const wxString& fieldText);
    // A countdown is open or an immediate reading is in flight.
    bool ReadingInFlight() const;
    // Opens the same menu a right click opens for the selected row, at that row: the Menu key and
    // Shift+F10 on the grid.
    void OnGridKey(wxKeyEvent& event);
    void ShowPointMenu(const wxPoint& position);

    bool m_online = false;
    wxString m_fileName;
    bool m_modified = false;
    unsigned m_changeCount = 0;
    int m_chamber = 0;
    TimerDialog* m_timerDialog = nullptr;
    wxGrid* m_grid = nullptr;
    wxTextCtrl* m_micrometerCtrl = nullptr;
    wxButton* m_addPointButton = nullptr;
    SettingsPanel* m_settingsPanel = nullptr;
    PageHost* m_frame = nullptr;
    std::shared_ptr<Calculation> m_calculation;
    boost::signals2::scoped_connection m_onlineConnection;
    boost::signals2::scoped_connection m_tabConnection;
    Configuration m_configuration;
    // The settings of the data file as last applied to the calculation.
    ChamberXml::Settings m_appliedSettings;
    Controller* m_controller = nullptr;
    double m_micrometer = 0.0;
    // The immediate reading in flight; cleared by its completion on the GUI thread, or when the
    // page's data are replaced.
    dc::async::TaskHandle m_readingTask;
    // The micrometer field had the keyboard when the reading under way was asked for.
    bool m_fieldHadFocus = false;
    // The micrometer field's text was edited while the immediate reading was in flight: it is
    // the user's next value, which the reading's point must not replace.
    bool m_typedDuringReading = false;
    // Counts the replacements of the page's data (File > New, File > Open); an immediate reading
    // completes only into the data it was started for.
    unsigned m_readingGeneration = 0;
    // The micrometer field's value when the running countdown was started: its point's micrometer.
    double m_countdownMicrometer = 0.0;
    std::deque<double> m_queuedMicrometers;
    // The field's text as last entered or written after a reading, and whether the user has
    // changed it since; m_writingField: the program writes the field (no edit of the user's).
    wxString m_fieldAtEntry;
    bool m_fieldEdited = true;
    bool m_writingField = false;
    // When Add Point or Return last came (ms): a press right after it with nothing new in the
    // field is a double or triple click, not another value.
    long long m_lastPressMs = 0;
    // Values refused while readings were under way, to report when the queue has drained: the
    // first one's text goes back into the field.
    bool m_refusedOutOfBounds = false;
    bool m_refusedPastLimit = false;
    wxString m_firstRefusedText;
    wxTimer m_reportTimer;
    // The field's text when the running countdown started.
    wxString m_countdownFieldText;
    ReadingsTestFile m_readingsTest;
    boost::signals2::scoped_connection m_forceUnitConnection;
    // Work posted to the GUI thread holds a weak reference to this and does nothing once the
    // page is gone.
    std::shared_ptr<char> m_alive = std::make_shared<char>();

    wxDECLARE_EVENT_TABLE();
};
