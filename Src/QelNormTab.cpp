#include "QelNormTab.h"

#include "ForceUnits.h"
#include "NumberEntry.h"
#include "SettingsDlg.h"
#include "TimerDialog.h"
#include "graph/Controller.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valnum.h>

#include <cmath>

namespace
{
constexpr int kGridRows = QelNormTab::MaxReadings + 1; // the zero point and the readings
constexpr int kGridColumns = 5;
constexpr int kForceColumn = 2;

// Nearest integer, halves away from zero.
int RoundToInt(double value)
{
    return static_cast<int>(std::lround(value));
}

// A label measures its text in the font GTK has applied to it, which on a page not yet shown can
// still be the default font: the page was then laid out around a sliver of its large chamber number.
// Measures the labels below the window again; whether any came out different.
bool MeasureLabelsAgain(wxWindow* window)
{
    bool changed = false;
    for (wxWindow* child : window->GetChildren())
    {
        if (child->IsTopLevel())
            continue;
        if (auto* label = dynamic_cast<wxStaticText*>(child))
        {
            const wxSize measured = label->GetBestSize();
            label->InvalidateBestSize();
            changed = changed || label->GetBestSize() != measured;
        }
        changed = MeasureLabelsAgain(child) || changed;
    }
    return changed;
}

// Lays out the window and everything in it from the top, also the panels whose size stays.
void LayOutAll(wxWindow* window)
{
    if (window->GetSizer())
        window->Layout();
    for (wxWindow* child : window->GetChildren())
    {
        if (!child->IsTopLevel())
            LayOutAll(child);
    }
}
} // namespace

wxBEGIN_EVENT_TABLE(QelNormTab, wxPanel)
    EVT_UPDATE_UI(ID_ADD_POINT, QelNormTab::OnUpdateAddPoint)
    EVT_BUTTON(ID_ADD_POINT, QelNormTab::OnAddReading)
    EVT_MENU(ID_CHANGE_POINT, QelNormTab::OnMenuChangePoint)
    EVT_MENU(ID_DELETE_POINT, QelNormTab::OnMenuDeletePoint)
wxEND_EVENT_TABLE()

QelNormTab::QelNormTab(wxWindow* parent, PageHost* frame, int chamber, boost::signals2::signal<void(bool)>* signal,
                       boost::signals2::signal<void(int, bool)>* tabSignal)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      m_chamber(chamber),
      m_frame(frame),
      m_configuration(chamber)
{
    wxASSERT(chamber >= 0);
    wxASSERT(signal != nullptr);
    wxASSERT(tabSignal != nullptr);

    if (signal)
        m_onlineConnection = signal->connect([this](bool connected) { OnOnlineChanged(connected); });
    if (tabSignal)
        m_tabConnection = tabSignal->connect([this](int page, bool active) { OnTabActivated(page, active); });

    m_calculation = std::make_shared<Calculation>();
    m_configuration.onChanged = [this] { OnSettingsChanged(); };

    wxFileName testFile = GetSettingsDirectory();
    testFile.SetFullName(wxString::Format("%02d ReadingsTest.txt", chamber));
    m_readingsTest.SetFileName(testFile.GetFullPath());
    m_readingsTest.Load();

    if (g_appConfiguration)
        m_forceUnitConnection = g_appConfiguration->changed.connect([this] { UpdateForceUnitLabel(); });

    // The page and all its fields exist by the time this runs.
    std::weak_ptr<char> alive = m_alive;
    dc::async::RunOnMainThread([this, alive] {
        if (alive.expired())
            return;
        if (const ReadingsTestFile::Pair* pair = m_readingsTest.Current())
            m_micrometer = pair->first;
        TransferDataToWindow();
    });

    CreateControls();
    SetValidators();

    m_online = false;
    m_modified = false;
    ApplySettings();
}

QelNormTab::~QelNormTab()
{
    // Saving a settings field while the page goes must not call back into it.
    m_configuration.onChanged = nullptr;
}

void QelNormTab::CreateControls()
{
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);

    auto* upper = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    auto* upperSizer = new wxBoxSizer(wxHORIZONTAL);

    auto* chamberSizer = new wxBoxSizer(wxVERTICAL);
    auto* caption = new wxStaticText(upper, wxID_ANY, "Chamber");
    caption->SetFont(upper->GetFont().Scaled(0.8333333f));
    chamberSizer->Add(caption, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxLEFT | wxRIGHT, 10);
    auto* number = new wxStaticText(upper, wxID_ANY, wxString::Format("%d", m_chamber));
    number->SetFont(upper->GetFont().Larger().Larger().Larger().Larger());
    chamberSizer->Add(number, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM | wxLEFT | wxRIGHT, 10);
    upperSizer->Add(chamberSizer, 0, wxEXPAND, 0);

    upperSizer->Add(new wxStaticLine(upper, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), 0,
                    wxEXPAND | wxTOP | wxBOTTOM | wxLEFT, 10);

    auto* entrySizer = new wxBoxSizer(wxHORIZONTAL);
    entrySizer->Add(new wxStaticText(upper, wxID_ANY, "Micrometer reading:"), 0,
                    wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxLEFT, 5);
    m_micrometerCtrl = new wxTextCtrl(upper, ID_MICROMETER, wxEmptyString, wxDefaultPosition, wxSize(80, -1),
                                      wxTE_PROCESS_ENTER | wxTE_RIGHT);
    entrySizer->Add(m_micrometerCtrl, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxLEFT, 5);
    m_addPointButton = new wxButton(upper, ID_ADD_POINT, "Add Point");
    entrySizer->Add(m_addPointButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 10);
    upperSizer->Add(entrySizer, 1, wxEXPAND | wxALL, 10);
    upper->SetSizer(upperSizer);

    // The two windows with update-UI rules ask for them (the application asks only those that do).
    m_micrometerCtrl->SetExtraStyle(m_micrometerCtrl->GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    m_addPointButton->SetExtraStyle(m_addPointButton->GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    m_micrometerCtrl->Bind(wxEVT_UPDATE_UI, &QelNormTab::OnUpdateMicrometer, this);
    m_micrometerCtrl->Bind(wxEVT_TEXT_ENTER, &QelNormTab::OnAddReading, this);
    BindMicrometerEntry();

    pageSizer->Add(upper, 0, wxEXPAND | wxTOP | wxLEFT | wxRIGHT, 5);
    pageSizer->Add(CreateGridAndGraph(), 1, wxEXPAND | wxBOTTOM | wxLEFT | wxRIGHT, 5);
    SetSizerAndFit(pageSizer);
}

wxPanel* QelNormTab::CreateGridAndGraph()
{
    auto* lower = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    auto* lowerSizer = new wxBoxSizer(wxVERTICAL);
    auto* tableSizer = new wxBoxSizer(wxHORIZONTAL);
    tableSizer->AddSpacer(10);

    m_grid = new wxGrid(lower, ID_READINGS_GRID, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    m_grid->CreateGrid(kGridRows, kGridColumns, wxGrid::wxGridSelectRows);
    m_grid->SetRowLabelSize(0);
    m_grid->EnableEditing(false);
    m_grid->SetLabelFont(lower->GetFont());
    m_grid->SetColLabelValue(0, "Micrometer");
    m_grid->SetColLabelValue(1, "IC");
    m_grid->SetColLabelValue(kForceColumn, ForceColumnLabel());
    m_grid->SetColLabelValue(3, "RWT");
    m_grid->SetColLabelValue(4, "ERTP (kPa)");

    const int w = RoundToInt(1.5 * GetTextExtent("Micrometer").GetWidth());
    const int h = m_grid->GetRowSize(1);
    for (int column = 0; column < kGridColumns; ++column)
    {
        m_grid->SetColMinimalWidth(column, w);
        // Columns start at their minimal width so that the labels are readable.
        m_grid->SetColSize(column, w);
    }
    m_grid->SetMinSize(wxSize(5 * w, 6 * h));
    m_grid->SetMaxSize(wxSize(-1, 17 * h));
    m_grid->SetSize(wxSize(5 * w, 17 * h));
    m_grid->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &QelNormTab::OnGridCellRightClick, this);
    m_grid->Bind(wxEVT_KEY_DOWN, &QelNormTab::OnGridKey, this);
    // Tab and Shift+Tab leave the grid for the next and previous control, as everywhere else on
    // the page; the arrow keys move between its cells.
    m_grid->Bind(wxEVT_GRID_TABBING, [this](wxGridEvent& event) {
        m_grid->Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
    });
    tableSizer->Add(m_grid, 1, wxEXPAND | wxALL, 10);

    m_settingsPanel = new SettingsPanel(lower, m_configuration, false);
    tableSizer->Add(m_settingsPanel, 0, wxALL, 10);
    lowerSizer->Add(tableSizer, 0, wxEXPAND | wxALL, 10);

    m_controller = new Controller(m_calculation, lower, ID_GRAPH, wxDefaultPosition, wxDefaultSize);
    m_controller->SetMinSize(wxSize(-1, RoundToInt(0.7 * tableSizer->GetMinSize().GetHeight())));
    lowerSizer->Add(m_controller, 1, wxEXPAND | wxALL, 10);

    lower->SetSizerAndFit(lowerSizer);
    return lower;
}

void QelNormTab::SetValidators()
{
    // Every key of a number typed reaches the field; Add Point judges the range and the decimals.
    NumberValidator<wxIntegerValidator<double>> validator(&m_micrometer, 0, wxNUM_VAL_ZERO_AS_BLANK);
    validator.SetRange(0, MaxMicrometer);
    m_micrometerCtrl->SetValidator(validator);
}

double QelNormTab::ShownForce(double milliNewton) const
{
    return m_configuration.IsForceInMilliNewton() ? milliNewton : milliNewton * kGramsPerMilliNewton;
}

wxString QelNormTab::ForceColumnLabel() const
{
    return m_configuration.IsForceInMilliNewton() ? "Force (mN)" : "Force (g)";
}

void QelNormTab::WriteZeroPointRow(double micrometer, double force, double ic0)
{
    m_grid->SetCellValue(0, 0, wxString::Format("%d (X0)", static_cast<int>(micrometer)));
    m_grid->SetCellValue(0, 1, wxString::Format("%.2f", ic0));
    m_grid->SetCellValue(0, kForceColumn, wxString::Format("%.2f", ShownForce(force)));
}

void QelNormTab::ClearRow(int row)
{
    if (row < 0 || row >= m_grid->GetNumberRows())
        return; // readings past the last row have no cells
    for (int column = 0; column < kGridColumns; ++column)
        m_grid->SetCellValue(row, column, wxEmptyString);
}

void QelNormTab::ShowPointRow(bool pending)
{
    // Without readings the newest point is the zero point, in row 0.
    const int newest = static_cast<int>(m_calculation->m_Readings.size());
    const int row = !pending ? newest : IsZeroPointSet() ? newest + 1 : 0;
    if (row >= m_grid->GetNumberRows())
        return; // readings past the last row have none
    // Through a column already in full view, so that only the rows move: the selection, the cursor
    // and the columns in view stay as the user left them.
    const int column = m_grid->GetFirstFullyVisibleColumn();
    m_grid->MakeCellVisible(row, column >= 0 ? column : 0);
}

void QelNormTab::RefreshGrid()
{
    Calculation& c = *m_calculation;
    c.Calculate();

    if (IsZeroPointSet())
        WriteZeroPointRow(c.m_X0, c.m_F0, c.m_IC0);
    else
        ClearRow(0);

    const int readings = static_cast<int>(c.m_Readings.size());
    for (int row = 1; row < m_grid->GetNumberRows(); ++row)
    {
        if (row > readings)
        {
            ClearRow(row);
            continue;
        }
        // Also the readings after the first one above the target, as the data file holds them.
        const CompleteReading reading = c.GetDerivedReading(static_cast<size_t>(row - 1));
        m_grid->SetCellValue(row, 0, wxString::Format("%d", static_cast<int>(reading.micrometer)));
        m_grid->SetCellValue(row, 1, wxString::Format("%.2f", reading.IC));
        m_grid->SetCellValue(row, kForceColumn, wxString::Format("%.2f", ShownForce(reading.force)));
        m_grid->SetCellValue(row, 3, wxString::Format("%.2f", reading.T));
        m_grid->SetCellValue(row, 4, wxString::Format("%.2f", reading.P));
    }
    Refresh(true);
}

void QelNormTab::ApplySettings()
{
    const Configuration& s = m_configuration;
    m_appliedSettings = ChamberXml::SettingsOf(s);
    m_calculation->SetSettings(s.targetPressure, s.ic, s.eyePiece, s.wireOrPinDiameter);
    m_calculation->Calculate();
    RefreshGrid();
}

bool QelNormTab::TakeTypedSettings()
{
    return m_settingsPanel->TakeTypedValues();
}

void QelNormTab::OnSettingsChanged()
{
    // A setting the data file holds changes the results or what Save writes: like a new reading,
    // it is lost unless saved, the settings file not being written while a data file's settings
    // are in use. A page without a zero point has nothing to save.
    const bool changed = ChamberXml::SettingsOf(m_configuration) != m_appliedSettings;
    ApplySettings();
    if (changed && IsZeroPointSet())
        SetModified(true);
}

void QelNormTab::SetModified(bool modified)
{
    m_modified = modified;
    if (modified)
        ++m_changeCount;
    if (modified && !m_fileName.empty())
    {
        m_fileName.clear();
        if (m_frame)
            m_frame->UpdateTitle(m_fileName);
    }
}

void QelNormTab::ClearAllReadings()
{
    AbandonReading();
    m_calculation->Reset();
    m_grid->ClearGrid();
    if (m_readingsTest.Load())
        m_micrometer = m_readingsTest.Current()->first;
    m_fileName.clear();
    m_configuration.dontLoadSave = false;
    m_configuration.Load();
    // Loading runs no change callback: the calculation takes the reloaded settings here, so that
    // it computes with exactly what the settings panel shows. A missing settings file also brings
    // the chamber back to mN.
    m_grid->SetColLabelValue(kForceColumn, ForceColumnLabel());
    ApplySettings();
    m_modified = false;
    if (m_frame)
        m_frame->UpdateTitle(wxEmptyString);
    TransferDataToWindow();
}

void QelNormTab::SetForceUnit(int unit)
{
    wxASSERT(unit == 1 || unit == 2);
    const int current = m_configuration.forceInMilliNewton ? 1 : 2;
    if (current == unit)
        return;
    m_configuration.forceInMilliNewton = (unit == 1);
    UpdateForceUnitLabel();
}

void QelNormTab::UpdateForceUnitLabel()
{
    m_grid->SetColLabelValue(kForceColumn, ForceColumnLabel());
    RefreshGrid();
}

bool QelNormTab::HasResult() const
{
    const int status = m_calculation->m_Status;
    return (status == NormalizationStatus::Success || status == NormalizationStatus::NoConvergence) &&
           IsZeroPointSet() && !m_calculation->m_IC.empty();
}

void QelNormTab::OnOnlineChanged(bool connected)
{
    m_online = connected;
    Refresh(true);
}

void QelNormTab::OnTabActivated(int chamber, bool active)
{
    // Shown, the page has its fonts: a label measured before may have to be given its true size.
    if (chamber == m_chamber && active && MeasureLabelsAgain(this))
        LayOutAll(this);
    if (chamber != m_chamber || !m_timerDialog)
        return;
    if (m_timerDialog->IsShown() && !active)
    {
        m_timerDialog->Hide();
    }
    else if (!m_timerDialog->IsShown() && active)
    {
        m_timerDialog->Show();
        m_timerDialog->Centre(wxBOTH);
    }
}

bool QelNormTab::CanStartReading() const
{
    return !ReadingInFlight() && m_queuedMicrometers.empty();
}

void QelNormTab::OnUpdateAddPoint(wxUpdateUIEvent& event)
{
    if (m_grid && m_calculation)
    {
        const wxString suffix = m_online ? "" : " (offline)";
        const bool initial = m_calculation->m_Readings.empty() && !IsZeroPointSet();
        const wxString label = wxString::Format(initial ? "Add Initial Point%s" : "Add Point%s", suffix);
        if (m_addPointButton->GetLabel() != label)
        {
            // Fitted to the new label, also when it gets shorter.
            m_addPointButton->SetLabel(label);
            m_addPointButton->SetMinSize(wxDefaultSize);
            m_addPointButton->InvalidateBestSize();
            m_addPointButton->SetMinSize(m_addPointButton->GetBestSize());
            m_addPointButton->GetParent()->Layout();
        }
    }
    event.Enable(CanStartReading());
}

void QelNormTab::OnUpdateMicrometer(wxUpdateUIEvent& event)
{
    // Open while an immediate reading is in flight (Enter then queues the next value): a field
    // disabled under the keyboard would lose the focus for good, and the next value typed would go
    // nowhere.
    event.Enable(!m_timerDialog);
}
