#include "QelNormFrame.h"

#include "AboutDialog.h"
#include "ChamberXml.h"
#include "Configuration.h"
#include "DataFileCheck.h"
#include "QelNormTab.h"
#include "ReplacingFile.h"
#include "SystemSounds.h"
#include "instrument/Device.h"

#include <wx/datetime.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/iconbndl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/weakref.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

wxDEFINE_EVENT(EVT_DEVICE_CONNECTED, DeviceStatusEvent);
wxDEFINE_EVENT(EVT_DEVICE_DISCONNECTED, DeviceStatusEvent);
wxDEFINE_EVENT(EVT_DEVICE_STATUS, DeviceStatusEvent);

namespace
{
const char* const kAppName = "Vantrel";
const int kChamberCount = 4;
const char* const kRootName = "Normalization";
const char* const kChamberName = "Chamber";
const int kXmlIndent = 2;

const char* const kUnsavedQuestion = "There are unsaved data. Are you sure you want to continue?";
// The questions that would throw data away: Return must keep it, only Yes consents.
const long kDiscardQuestionStyle = wxYES_NO | wxNO_DEFAULT;

// An existing file at the chosen path that the new one cannot take the place of.
void ShowCannotReplace(wxWindow* parent)
{
    wxMessageBox("The export file could not be deleted. Please delete it manually or try a different filename",
                 wxMessageBoxCaptionStr, wxOK | wxCENTRE, parent);
}

// What went wrong with a write, in the user's words.
wxString FailureReason(const ReplaceOutcome& outcome)
{
    switch (outcome.failure)
    {
    case ReplaceFailure::NameTooLong:
        return "The file name is longer than the folder allows. Please choose a shorter name.";
    case ReplaceFailure::LinkLoop:
        return "The file name is a symbolic link that leads round in a circle to itself.";
    case ReplaceFailure::FolderUnreachable:
        return "The folder of the file cannot be reached: it does not exist, is not a folder, or was moved "
               "away while the file was written.";
    case ReplaceFailure::FolderNotWritable:
        return "No file may be created in the folder of the file.";
    case ReplaceFailure::WriteFailed:
        if (outcome.error == ENOSPC || outcome.error == EDQUOT)
            return "The file could not be written completely: the disk is full. Any file of that name is unchanged.";
        if (outcome.error == EFBIG)
            return "The file could not be written completely: it would be larger than the file-size limit allows. "
                   "Any file of that name is unchanged.";
        return wxString::Format("The file could not be written completely to the disk (%s). Any file of that name "
                                "is unchanged.",
                                wxString(std::strerror(outcome.error)));
    case ReplaceFailure::None:
    case ReplaceFailure::NotReplaceable:
        break;
    }
    return "";
}

// A command that did not write its file: its own words, and the cause beneath them.
void ShowFailure(wxWindow* parent, const wxString& text, const wxString& caption, long style, const wxString& reason)
{
    wxMessageDialog box(parent, text, caption, style);
    box.SetExtendedMessage(reason);
    box.ShowModal();
}
} // namespace

void DeviceUpdateSub::Update(const DeviceUpdate& update)
{
    wxEventType type;
    switch (update.type)
    {
    case DeviceUpdateType::Connected:
        type = EVT_DEVICE_CONNECTED;
        break;
    case DeviceUpdateType::Disconnected:
        type = EVT_DEVICE_DISCONNECTED;
        break;
    case DeviceUpdateType::Forces:
        type = EVT_DEVICE_STATUS;
        break;
    default:
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_frame)
        wxQueueEvent(m_frame, new DeviceStatusEvent(type, update.status));
}

void DeviceUpdateSub::Detach()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frame = nullptr;
}

// clang-format off
wxBEGIN_EVENT_TABLE(QelNormFrame, wxFrame)
    EVT_SIZE(QelNormFrame::OnChangedSize)
    EVT_CLOSE(QelNormFrame::OnClose)
    EVT_UPDATE_UI(ID_EXPORT_PDF, QelNormFrame::OnUpdateExport)
    EVT_UPDATE_UI(ID_EXPORT_CSV, QelNormFrame::OnUpdateExport)
    EVT_UPDATE_UI(ID_FORCE_UNIT_DEVICE, QelNormFrame::OnUpdateForceUnitDevice)
    EVT_UPDATE_UI(ID_FORCE_UNIT_MN, QelNormFrame::OnUpdateForceUnitMN)
    EVT_UPDATE_UI(ID_FORCE_UNIT_G, QelNormFrame::OnUpdateForceUnitG)
    EVT_UPDATE_UI(ID_NEW, QelNormFrame::OnUpdateNew)
    EVT_DEVICE_STATUS_EVENT(EVT_DEVICE_CONNECTED, QelNormFrame::OnDeviceConnected)
    EVT_DEVICE_STATUS_EVENT(EVT_DEVICE_DISCONNECTED, QelNormFrame::OnDeviceDisconnected)
    EVT_DEVICE_STATUS_EVENT(EVT_DEVICE_STATUS, QelNormFrame::OnDeviceStatus)
    EVT_NOTEBOOK_PAGE_CHANGED(ID_NOTEBOOK, QelNormFrame::OnNotebookPageChanged)
    EVT_NOTEBOOK_PAGE_CHANGING(ID_NOTEBOOK, QelNormFrame::OnNotebookPageChanging)
    EVT_MENU(ID_EXPORT_PDF, QelNormFrame::OnExportPDFClicked)
    EVT_MENU(ID_EXPORT_CSV, QelNormFrame::OnExportToCSVClicked)
    EVT_MENU(ID_ADD_MANUAL_READING, QelNormFrame::OnAddManualReading)
    EVT_MENU(ID_SAVE, QelNormFrame::OnSave)
    EVT_MENU(ID_NEW, QelNormFrame::OnClearAllReadings)
    EVT_MENU(ID_OPEN, QelNormFrame::OnLoadFromFile)
    EVT_MENU(ID_FORCE_UNIT_DEVICE, QelNormFrame::OnForceUnitDevice)
    EVT_MENU(ID_FORCE_UNIT_MN, QelNormFrame::OnForceUnitMN)
    EVT_MENU(ID_FORCE_UNIT_G, QelNormFrame::OnForceUnitG)
wxEND_EVENT_TABLE()
// clang-format on

QelNormFrame::QelNormFrame()
{
    Create(nullptr, wxID_ANY, kAppName, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE);
    SetApplicationIcon();

    auto* fileMenu = new wxMenu;
    fileMenu->Append(ID_NEW, "New", "");
    fileMenu->Append(ID_OPEN, "Open", "Load settings and readings from file");
    fileMenu->Append(ID_SAVE, "Save", "Save settings and readings to file");
    fileMenu->AppendSeparator();
    fileMenu->Append(ID_ADD_MANUAL_READING, "&Add manual reading\tCtrl-A", "Add manual reading");
    fileMenu->AppendSeparator();
    fileMenu->Append(ID_EXPORT_CSV, "Export to CSV", "Export to CSV");
    fileMenu->Append(ID_EXPORT_PDF, "Export to PDF", "Create a pdf file with data and graph");
    fileMenu->AppendSeparator();
    fileMenu->Append(wxID_EXIT, "", "");

    auto* unitMenu = new wxMenu;
    unitMenu->Append(ID_FORCE_UNIT_DEVICE, "Same as device (mN/g)", "");
    unitMenu->Append(ID_FORCE_UNIT_MN, "mN", "");
    unitMenu->Append(ID_FORCE_UNIT_G, "g", "");

    auto* helpMenu = new wxMenu;
    helpMenu->Append(wxID_ABOUT, "", "");

    auto* menuBar = new wxMenuBar;
    menuBar->Append(fileMenu, "&File");
    menuBar->Append(unitMenu, "Force unit");
    menuBar->Append(helpMenu, "&Help");
    SetMenuBar(menuBar);

    CreateStatusBar(1, wxSTB_DEFAULT_STYLE, 0);
    // The menus' update-UI rules are the frame's (the application asks only windows that want them).
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);

    Bind(wxEVT_MENU, &QelNormFrame::OnAbout, this, wxID_ABOUT);
    Bind(wxEVT_MENU, &QelNormFrame::OnExit, this, wxID_EXIT);

    m_deviceUpdateSub = std::make_shared<DeviceUpdateSub>(this);
    Device::Instance()->GetPublisher().Subscribe(m_deviceUpdateSub);
    m_forceInMilliNewton = true;

    CreateControls();

    // A settings file that cannot be written (a folder in its place) would lose every settings
    // change without a word.
    SetSettingsSaveFailureHandler([frame = wxWeakRef<QelNormFrame>(this)](const wxString& path,
                                                                          const ReplaceOutcome& outcome) {
        if (frame)
            frame->OnSettingsNotSaved(path, outcome);
    });
    // The settings were read before the window existed: the files that could not be read are told
    // now, and any that a later reading (File > New) cannot read when it happens.
    SetSettingsReadFailureHandler([frame = wxWeakRef<QelNormFrame>(this)](const wxString& path, int error) {
        if (frame)
            frame->OnSettingsNotRead(path, error);
    });
}

QelNormFrame::~QelNormFrame()
{
    // No event may be queued to a frame on its way out; releasing the subscriber unsubscribes it.
    m_deviceUpdateSub->Detach();
    m_deviceUpdateSub.reset();
}

void QelNormFrame::SetApplicationIcon()
{
    // What the window manager and the task switcher show for the program; the dialogs take it
    // from their parent. Without a readable icon file the window keeps the desktop's generic one,
    // and nothing is said: the icon is no reason to hold up the start.
    const wxString fileName = GetIconFileName();
    if (!wxFileName::FileExists(fileName))
        return;
    wxLogNull quiet;
    const wxIconBundle icons(fileName, wxBITMAP_TYPE_ICO);
    if (icons.IsOk())
        SetIcons(icons);
}

void QelNormFrame::CreateControls()
{
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    m_notebook = new wxNotebook(m_panel, ID_NOTEBOOK, wxDefaultPosition, wxDefaultSize, 0);
    for (int chamber = 1; chamber <= kChamberCount; ++chamber)
    {
        auto* page = new QelNormTab(m_notebook, this, chamber, &m_deviceConnectedSignal, &m_tabSignal);
        m_notebook->AddPage(page, wxString::Format("Channel %d", chamber), false);
    }
    m_notebook->Layout();
    panelSizer->Add(m_notebook, 1, wxEXPAND | wxALL, 0);
    m_panel->SetSizerAndFit(panelSizer);

    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(m_panel, 1, wxEXPAND | wxALL, 0);
    SetSizerAndFit(frameSizer);
    Layout();
    Fit();
}

QelNormTab* QelNormFrame::GetPage(size_t index) const
{
    if (!m_notebook || index >= m_notebook->GetPageCount())
        return nullptr;
    return static_cast<QelNormTab*>(m_notebook->GetPage(index));
}

QelNormTab* QelNormFrame::GetCurrentPage() const
{
    if (!m_notebook)
        return nullptr;
    const int selection = m_notebook->GetSelection();
    return selection == wxNOT_FOUND ? nullptr : GetPage(static_cast<size_t>(selection));
}

bool QelNormFrame::AnyPageUnsavedOrReading() const
{
    for (size_t i = 0; i < m_notebook->GetPageCount(); ++i)
    {
        if (GetPage(i)->IsModified() || !GetPage(i)->CanStartReading())
            return true;
    }
    return false;
}

bool QelNormFrame::TakeTypedSettings()
{
    for (size_t i = 0; m_notebook && i < m_notebook->GetPageCount(); ++i)
    {
        if (!GetPage(i)->TakeTypedSettings())
            return false;
    }
    return true;
}

bool QelNormFrame::TryBefore(wxEvent& event)
{
    if (event.GetEventType() == wxEVT_MENU && !TakeTypedSettings())
        return true;
    return wxFrame::TryBefore(event);
}

void QelNormFrame::UpdateTitle(const wxString& fileName)
{
    SetTitle(fileName.empty() ? wxString(kAppName) : wxString::Format("%s - %s", kAppName, fileName));
}

void QelNormFrame::OnChangedSize(wxSizeEvent&)
{
    if (!m_panel)
        return;
    // The notebook gives its pages the area below its tabs; a page sized to the notebook's whole
    // client size reached below the notebook, its graph under the status bar.
    m_panel->SetSize(GetClientSize());
}

void QelNormFrame::OnClose(wxCloseEvent& event)
{
    // The title bar's button, a taskbar's or a session's close and Alt+F4 come here with a
    // settings field maybe still holding what was typed: it is judged before anything is asked.
    // A close that cannot be refused (the session ends) goes on after a refusal.
    if (!TakeTypedSettings() && event.CanVeto())
    {
        event.Veto();
        return;
    }
    if (AnyPageUnsavedOrReading() &&
        wxMessageBox("Vantrel will be closed without saving data. Make sure the data has been saved to a file "
                     "before closing Vantrel. Do you want to close Vantrel?",
                     kAppName, kDiscardQuestionStyle, this) != wxYES)
    {
        if (event.CanVeto())
            event.Veto();
        return;
    }
    event.Skip();
}

void QelNormFrame::OnUpdateExport(wxUpdateUIEvent& event)
{
    const QelNormTab* page = GetCurrentPage();
    event.Enable(page && page->HasResult());
}

void QelNormFrame::OnUpdateForceUnitDevice(wxUpdateUIEvent& event)
{
    event.Enable(g_appConfiguration && g_appConfiguration->unit != ForceUnitMode::SameAsDevice);
}

void QelNormFrame::OnUpdateForceUnitMN(wxUpdateUIEvent& event)
{
    event.Enable(g_appConfiguration && g_appConfiguration->unit != ForceUnitMode::MilliNewton);
}

void QelNormFrame::OnUpdateForceUnitG(wxUpdateUIEvent& event)
{
    event.Enable(g_appConfiguration && g_appConfiguration->unit != ForceUnitMode::Gram);
}

void QelNormFrame::OnUpdateNew(wxUpdateUIEvent& event)
{
    event.Enable(true);
}

void QelNormFrame::OnDeviceConnected(DeviceStatusEvent& event)
{
    SetStatusText("Device is connected", 0);
    m_deviceConnectedSignal(true);
    event.Skip();
}

void QelNormFrame::OnDeviceDisconnected(DeviceStatusEvent& event)
{
    SetStatusText("", 0);
    m_deviceConnectedSignal(false);
    event.Skip();
}

void QelNormFrame::OnDeviceStatus(DeviceStatusEvent& event)
{
    // Arrives with every force reading: change only what differs.
    const DeviceStatus& status = event.GetStatus();
    const long long channelCount = status.channelCount;
    for (size_t i = 0; i < m_notebook->GetPageCount(); ++i)
    {
        QelNormTab* page = GetPage(i);
        const bool enable = static_cast<long long>(i) < channelCount;
        if (page->IsThisEnabled() != enable)
            page->Enable(enable);
    }
    const bool milliNewton = status.reportsMilliNewton != 0;
    if (milliNewton != m_forceInMilliNewton)
    {
        for (size_t i = 0; i < m_notebook->GetPageCount(); ++i)
            GetPage(i)->SetForceUnit(milliNewton ? 1 : 2);
        m_forceInMilliNewton = milliNewton;
    }
}

void QelNormFrame::OnNotebookPageChanged(wxNotebookEvent& event)
{
    const int selection = event.GetSelection();
    if (selection == wxNOT_FOUND)
        return;
    QelNormTab* page = GetPage(static_cast<size_t>(selection));
    if (!page)
        return;
    m_tabSignal(page->GetChamber(), true);
    UpdateTitle(page->GetFileName());
}

void QelNormFrame::OnNotebookPageChanging(wxNotebookEvent& event)
{
    const int oldSelection = event.GetOldSelection();
    if (oldSelection == wxNOT_FOUND)
        return;
    if (QelNormTab* page = GetPage(static_cast<size_t>(oldSelection)))
        m_tabSignal(page->GetChamber(), false);
}

void QelNormFrame::OnAddManualReading(wxCommandEvent&)
{
    if (QelNormTab* page = GetCurrentPage())
        page->AddManualReading();
}

void QelNormFrame::OnClearAllReadings(wxCommandEvent&)
{
    if (AnyPageUnsavedOrReading() && wxMessageBox(kUnsavedQuestion, "New", kDiscardQuestionStyle, this) != wxYES)
        return;
    for (size_t i = 0; i < m_notebook->GetPageCount(); ++i)
        GetPage(i)->ClearAllReadings();
    UpdateTitle("");
}

void QelNormFrame::SetForceUnitMode(int mode)
{
    if (!g_appConfiguration)
        return;
    g_appConfiguration->unit = mode;
    g_appConfiguration->Save();
}

void QelNormFrame::OnSettingsNotRead(const wxString& path, int error)
{
    if (!m_settingsNotRead.insert(path).second)
        return;
    const wxString reason = wxString::Format("The file could not be read (%s).", wxString(std::strerror(error)));
    // Not from within the window's construction, nor from the command that read the settings.
    CallAfter([this, path, reason] {
        wxMessageDialog box(this,
                            wxString::Format("The settings could not be read from %s. The default settings are used "
                                             "instead, and the file is left as it is: changed settings are used until "
                                             "Vantrel is closed, but are not saved.",
                                             path),
                            "Settings", wxOK | wxICON_WARNING | wxCENTRE);
        box.SetExtendedMessage(reason);
        box.ShowModal();
    });
}

void QelNormFrame::OnSettingsNotSaved(const wxString& path, const ReplaceOutcome& outcome)
{
    if (!m_settingsNotSaved.insert(path).second)
        return;
    const wxString reason = outcome.failure == ReplaceFailure::NotReplaceable
                                ? wxString("Something that is no settings file, such as a folder, stands at that name. "
                                           "Once it is moved away, the next change of a setting is saved.")
                                : FailureReason(outcome);
    // Not from within the focus change or the command that saved the settings.
    CallAfter([this, path, reason] {
        wxMessageDialog box(this,
                            wxString::Format("The settings could not be saved to %s. Changed settings are used until "
                                             "Vantrel is closed, but the next start will not have them.",
                                             path),
                            "Settings", wxOK | wxICON_WARNING | wxCENTRE);
        box.SetExtendedMessage(reason);
        box.ShowModal();
    });
}

void QelNormFrame::OnForceUnitDevice(wxCommandEvent&)
{
    SetForceUnitMode(ForceUnitMode::SameAsDevice);
}

void QelNormFrame::OnForceUnitMN(wxCommandEvent&)
{
    SetForceUnitMode(ForceUnitMode::MilliNewton);
}

void QelNormFrame::OnForceUnitG(wxCommandEvent&)
{
    SetForceUnitMode(ForceUnitMode::Gram);
}

void QelNormFrame::OnAbout(wxCommandEvent&)
{
    AboutDialog dialog(this);
    dialog.ShowModal();
}

void QelNormFrame::OnExit(wxCommandEvent&)
{
    Close(true);
}

// ---- The data file and the exports ----

wxString QelNormFrame::ChooseTargetFile(const wxString& wildcard, const wxString& extension)
{
    wxFileDialog dialog(this, _("Save normalization data to file"), "", "", wildcard, wxFD_SAVE);
    if (dialog.ShowModal() != wxID_OK)
        return "";
    // A name typed without extension gets the command's: Open lists only "*.xml".
    wxFileName chosen(dialog.GetPath());
    if (chosen.GetExt().empty())
        chosen.SetExt(extension);
    const wxString path = chosen.GetFullPath();
    if (wxFileName::Exists(path, wxFILE_EXISTS_ANY))
    {
        // Return must not replace a file: only Yes consents.
        if (wxMessageBox("The export file already exists. Do you want to overwrite it ?", "Overwrite existing file",
                         wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE, this) != wxYES)
            return "";
        // The old file stays until the new one is complete; refuse now what could never replace it.
        // A name that leads nowhere is reported by the write, with its cause.
        if (ReplacingFile::CheckReplace(path) == ReplaceFailure::NotReplaceable)
        {
            ShowCannotReplace(this);
            return "";
        }
    }
    return path;
}

bool QelNormFrame::WriteReplacing(const wxString& target, const std::string& bytes, const wxString& failureText,
                                  const wxString& caption, long style)
{
    const ReplaceOutcome outcome = ReplacingFile::WriteWhole(target, bytes);
    if (outcome.failure == ReplaceFailure::NotReplaceable)
        ShowCannotReplace(this);
    else if (!outcome.Ok())
        ShowFailure(this, failureText, caption, style, FailureReason(outcome));
    return outcome.Ok();
}

void QelNormFrame::OnSave(wxCommandEvent&)
{
    const wxString path = ChooseTargetFile("XML files (*.xml|*.xml", "xml");
    if (path.empty())
        return;

    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, kRootName);
    root->AddAttribute("DateTime", wxDateTime::Now().FormatISOCombined(' '));
    std::vector<QelNormTab*> saved;
    for (int index = 0; index < kChamberCount; ++index)
    {
        auto* chamber = new wxXmlNode(wxXML_ELEMENT_NODE, kChamberName);
        root->AddChild(chamber);
        if (QelNormTab* page = GetPage(static_cast<size_t>(index)))
        {
            page->SaveToXml(chamber);
            saved.push_back(page);
        }
    }
    wxXmlDocument document;
    document.SetRoot(root);
    const wxString failed =
        wxString::Format("The normalization data could not be saved to %s. The data have not been saved.", path);
    // The whole document in memory first: only the bytes that reach the disk count.
    wxMemoryOutputStream memory;
    if (!document.Save(memory, kXmlIndent) || memory.GetLength() == 0)
    {
        ShowFailure(this, failed, "Save", wxOK | wxICON_ERROR | wxCENTRE, "The document could not be made.");
        return;
    }
    std::string bytes(memory.GetLength(), '\0');
    memory.CopyTo(&bytes[0], bytes.size());
    // Only data that reached the disk count as saved.
    if (WriteReplacing(path, bytes, failed, "Save", wxOK | wxICON_ERROR | wxCENTRE))
    {
        for (QelNormTab* page : saved)
            page->ClearModified();
    }
}

void QelNormFrame::OnLoadFromFile(wxCommandEvent&)
{
    const auto consented = [this] {
        return wxMessageBox(kUnsavedQuestion, "Load file", kDiscardQuestionStyle, this) == wxYES;
    };
    if (AnyPageUnsavedOrReading() && !consented())
        return;
    // A countdown goes on while the file dialog (or a question) is open: a reading it brings is not
    // covered by the answer above, and is asked about before the file replaces it.
    std::vector<unsigned> changesAsked;
    const auto noteChanges = [&] {
        changesAsked.clear();
        for (size_t i = 0; i < m_notebook->GetPageCount(); ++i)
            changesAsked.push_back(GetPage(i)->GetChangeCount());
    };
    noteChanges();

    wxFileDialog dialog(this, _("Load normalization data from file"), "", "", "XML files (*.xml|*.xml", wxFD_OPEN);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = dialog.GetPath();
    if (!wxFileName::Exists(path, wxFILE_EXISTS_ANY))
    {
        wxMessageBox("The normalization data file does not exists", wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
        return;
    }

    // The document is built in one pass that refuses a file beyond the bounds of any normalization
    // as soon as it finds it: building it otherwise could exhaust the memory, stall for minutes or
    // overflow the stack.
    wxXmlDocument document;
    const int bound = DataFileCheck::ReadFile(path, document);
    // Only the leading run of "Chamber" elements goes to the pages: nothing else is a chamber.
    std::vector<wxXmlNode*> chambers;
    int code = 0;
    if (bound != DataFileCheck::Accepted)
        code = bound;
    else if (!document.GetRoot())
        code = 2;
    else if (document.GetRoot()->GetName() != kRootName)
        code = 3;
    else
    {
        for (wxXmlNode* child = document.GetRoot()->GetChildren(); child && child->GetName() == kChamberName;
             child = child->GetNext())
            chambers.push_back(child);
        if (chambers.empty())
            code = 4;
        // Far more readings than any normalization has come only from a hand-made file, which
        // would stall the graph: the whole file is refused.
        for (size_t index = 0; code == 0 && index < chambers.size() && index < static_cast<size_t>(kChamberCount);
             ++index)
        {
            if (ChamberXml::CountReadings(chambers[index]) > ChamberXml::MaxReadings)
                code = 5;
        }
    }
    if (code != 0)
    {
        wxMessageBox(wxString::Format("The normalization data file could not be imported (error: %d)", code),
                     wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
        return;
    }

    // The pages the file replaces, each with its element.
    std::vector<std::pair<QelNormTab*, wxXmlNode*>> loads;
    if (chambers.size() == 1)
    {
        if (QelNormTab* page = GetCurrentPage())
            loads.emplace_back(page, chambers.front());
    }
    else
    {
        for (size_t index = 0; index < chambers.size() && index < static_cast<size_t>(kChamberCount); ++index)
        {
            if (QelNormTab* page = GetPage(index))
                loads.emplace_back(page, chambers[index]);
        }
    }
    const auto changedSinceAsked = [&] {
        return std::any_of(loads.begin(), loads.end(), [&](const auto& load) {
            const auto index = static_cast<size_t>(m_notebook->FindPage(load.first));
            return load.first->GetChangeCount() != changesAsked[index];
        });
    };
    while (changedSinceAsked())
    {
        noteChanges();
        if (!consented())
            return;
    }

    const wxString name = wxFileName(path).GetName();
    for (const auto& [page, chamber] : loads)
    {
        // Ends a reading still under way: it belongs to the data the file replaces.
        page->LoadFromXml(chamber);
        page->SetFileName(name);
        // The page holds exactly what the file holds.
        page->ClearModified();
    }
    if (QelNormTab* page = GetCurrentPage())
        UpdateTitle(page->GetFileName());
}

void QelNormFrame::Export(bool pdf)
{
    QelNormTab* page = GetCurrentPage();
    if (!page)
        return;
    const wxString path = pdf ? ChooseTargetFile("PDF files (*.pdf|*.pdf", "pdf")
                              : ChooseTargetFile("CSV files (*.csv|*.csv", "csv");
    if (path.empty())
        return;

    const wxString failed = wxString::Format("Export failed with error code %d", 1);
    const long style = wxOK | wxICON_INFORMATION | wxCENTRE;
    std::string bytes;
    if (pdf && !page->PdfBytes(bytes))
    {
        ShowFailure(this, failed, "Normalization export", style, "The report could not be made.");
        return;
    }
    if (!pdf)
        bytes = page->CsvBytes();
    if (WriteReplacing(path, bytes, failed, "Normalization export", style))
        wxMessageBox(wxString::Format("Exported normalization data to %s", path), "Normalization export", style,
                     this);
}

void QelNormFrame::OnExportToCSVClicked(wxCommandEvent&)
{
    Export(false);
}

void QelNormFrame::OnExportPDFClicked(wxCommandEvent&)
{
    Export(true);
}
