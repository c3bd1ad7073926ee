// Preloaded into the real program (LD_PRELOAD) for the end-to-end run: a toolkit module that
// watches the program from inside, as a user would, and writes what it saw to a report file.
//   VANTREL_PROBE_REPORT  the report file (required; without it the probe does nothing)
//   VANTREL_PROBE_SHOT    a PNG of the main window once a reading is in
//   VANTREL_PROBE_READING "1": wait for the instrument, take a timed reading on page 1, close;
//                         "press": wait for the instrument, press Add Point on page 1, and close
//                         the window 300 ms later whether or not a reading came in
//   VANTREL_PROBE_HOLD    seconds to keep the program open before closing (measurements)
//   VANTREL_PROBE_OPEN    a data file to open through File > Open once the window is shown
//   VANTREL_PROBE_SAVE    a data file to save through File > Save once the window is shown (after
//                         the open)
//   VANTREL_PROBE_CLOSE   a file: while the program is held open, its appearance closes the window
//   VANTREL_PROBE_ANSWER  a file: message boxes are not answered from inside but shown on screen
//                         as a user sees them; once the box has the focus and this file exists,
//                         the probe presses a real Return key
// Report lines: "shown <ms>", "rss-shown <kB>", "status <text>", "reading <cell>",
// "workers <n>", "rss-loaded <kB>", "cpu-hold <ms of CPU over the hold>", "rss-end <kB>",
// "question <text>" (with "detail <text>" for the text beneath it), "exit-workers <n>", "exit <ms>"; with "press" also "closing <ms>" and
// "add-point-enabled <0|1>" (whether a new reading could start as the window closes); with
// VANTREL_PROBE_ANSWER "box <caption>: <message>",
// "box-shown" followed by "toplevel <title>" for each window of the process on screen then,
// "box-answered" and "box-closed".
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/modalhook.h>
#include <wx/module.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

// GTK, which the toolkit runs on, knows every window of the process, native message boxes included.
extern "C"
{
    struct GList
    {
        void* data;
        GList* next;
        GList* prev;
    };
    GList* gtk_window_list_toplevels();
    void g_list_free(GList* list);
    const char* gtk_window_get_title(void* window);
    int gtk_widget_get_mapped(void* widget);
    int gtk_window_is_active(void* window);
}

namespace
{
const auto g_start = std::chrono::steady_clock::now();
constexpr int HoldTickMs = 1000;

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

void Report(const std::string& line)
{
    std::ofstream(Env("VANTREL_PROBE_REPORT"), std::ios::app) << line << std::endl;
}

long ElapsedMs()
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_start).count());
}

std::string ReadLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Threads of the process that carry the program's own name: the main thread and the pool's
// workers (the toolkit's helper threads name themselves).
int OwnThreads()
{
    const std::string self = ReadLine("/proc/self/comm");
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(dir))
        {
            if (entry->d_name[0] != '.' && ReadLine(std::string("/proc/self/task/") + entry->d_name + "/comm") == self)
                ++count;
        }
        closedir(dir);
    }
    return count;
}

long ResidentKb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
    {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

// CPU time of the whole process (all threads), in ms.
long CpuMs()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000L;
}

bool FileExists(const std::string& path)
{
    return !path.empty() && std::ifstream(path).good();
}

struct ScreenWindow
{
    std::string title;
    bool active;
};

// The process's top-level windows that are on screen.
std::vector<ScreenWindow> WindowsOnScreen()
{
    std::vector<ScreenWindow> windows;
    GList* list = gtk_window_list_toplevels();
    for (GList* item = list; item; item = item->next)
    {
        if (!gtk_widget_get_mapped(item->data))
            continue;
        const char* title = gtk_window_get_title(item->data);
        windows.push_back({title ? title : "", gtk_window_is_active(item->data) != 0});
    }
    g_list_free(list);
    return windows;
}

// Watches a message box that is shown for real: reports the windows on screen once the box has the
// focus, and answers it with a Return key once VANTREL_PROBE_ANSWER exists.
class BoxWatcher : public wxTimer
{
public:
    explicit BoxWatcher(const wxString& caption) : m_caption(caption.ToStdString()) { Start(50); }

private:
    void Notify() override
    {
        if (!m_seen)
        {
            const std::vector<ScreenWindow> windows = WindowsOnScreen();
            bool boxActive = false;
            for (const ScreenWindow& window : windows)
                boxActive = boxActive || (window.active && window.title == m_caption);
            if (!boxActive)
                return;
            Report("box-shown");
            for (const ScreenWindow& window : windows)
                Report("toplevel " + window.title);
            m_seen = true;
        }
        if (!FileExists(Env("VANTREL_PROBE_ANSWER")))
            return;
        Stop();
        Report("box-answered");
        wxUIActionSimulator().Char(WXK_RETURN);
    }

    std::string m_caption;
    bool m_seen = false;
};

// Answers every question with Yes (and reports it), the file dialog of Open with VANTREL_PROBE_OPEN
// and that of Save with VANTREL_PROBE_SAVE.
class YesHook : public wxModalDialogHook
{
protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog))
        {
            const wxString path = Env(files->HasFlag(wxFD_SAVE) ? "VANTREL_PROBE_SAVE" : "VANTREL_PROBE_OPEN");
            files->SetPath(path);
            // GTK takes the path asynchronously.
            for (int i = 0; i < 1000 && files->GetPath() != path; ++i)
            {
                wxYield();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return wxID_OK;
        }
        auto* message = dynamic_cast<wxMessageDialog*>(dialog);
        if (message && !Env("VANTREL_PROBE_ANSWER").empty())
        {
            Report("box " + message->GetTitle().ToStdString() + ": " + message->GetMessage().ToStdString());
            m_watcher = std::make_unique<BoxWatcher>(message->GetTitle());
            return wxID_NONE; // shown as it is
        }
        if (message)
        {
            Report("question " + message->GetMessage().ToStdString());
            if (!message->GetExtendedMessage().empty())
                Report("detail " + message->GetExtendedMessage().ToStdString());
        }
        return wxID_YES;
    }
    void Exit(wxDialog*) override
    {
        if (m_watcher)
            Report("box-closed");
        m_watcher.reset();
    }

private:
    std::unique_ptr<BoxWatcher> m_watcher;
};

// The probe's script, one step per tick.
class Probe : public wxEvtHandler
{
public:
    Probe() : m_timer(this)
    {
        Bind(wxEVT_TIMER, &Probe::OnTick, this);
        m_timer.Start(20);
    }

private:
    wxFrame* Frame() const { return wxDynamicCast(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxFrame); }

    void OnTick(wxTimerEvent&)
    {
        wxFrame* frame = Frame();
        if (!frame)
            return;
        switch (m_step)
        {
        case 0:
            if (!frame->IsShownOnScreen())
                return;
            Report("shown " + std::to_string(ElapsedMs()));
            Report("title " + frame->GetTitle().ToStdString());
            Report("rss-shown " + std::to_string(ResidentKb()));
            m_shownAt = ElapsedMs();
            if (!Env("VANTREL_PROBE_OPEN").empty())
            {
                wxCommandEvent open(wxEVT_MENU, 112);
                frame->ProcessWindowEvent(open);
                Report("rss-loaded " + std::to_string(ResidentKb()));
            }
            if (!Env("VANTREL_PROBE_SAVE").empty())
            {
                wxCommandEvent save(wxEVT_MENU, 114);
                frame->ProcessWindowEvent(save);
                Report("saved");
            }
            m_step = Env("VANTREL_PROBE_READING") == "1" || Env("VANTREL_PROBE_READING") == "press" ? 1 : 10;
            if (m_step == 10)
                SlowDownForHold();
            m_cpuAtHold = CpuMs();
            return;
        case 1:
            if (frame->GetStatusBar()->GetStatusText(0) != "Device is connected")
                return;
            Report("status " + frame->GetStatusBar()->GetStatusText(0).ToStdString());
            Report("workers " + std::to_string(OwnThreads() - 1));
            StartReading(frame);
            m_step = Env("VANTREL_PROBE_READING") == "press" ? 20 : 2;
            m_shownAt = ElapsedMs();
            return;
        case 2:
            if (!m_grid || m_grid->GetCellValue(0, 0).empty())
                return;
            Report("reading " + m_grid->GetCellValue(0, 0).ToStdString() + " " +
                   m_grid->GetCellValue(0, m_grid->GetNumberCols() - 1).ToStdString());
            m_step = 3;
            m_shownAt = ElapsedMs();
            return;
        case 3:
            if (ElapsedMs() - m_shownAt < 500) // let the graph repaint
                return;
            Shoot(frame);
            m_step = 10;
            SlowDownForHold();
            m_shownAt = ElapsedMs();
            m_cpuAtHold = CpuMs();
            return;
        case 20:
            if (ElapsedMs() - m_shownAt < 300)
                return;
            if (m_button)
                Report(std::string("add-point-enabled ") + (m_button->IsEnabled() ? "1" : "0"));
            Report("closing " + std::to_string(ElapsedMs()));
            m_step = 11;
            m_timer.Stop();
            frame->Close();
            return;
        case 10:
            if (ElapsedMs() - m_shownAt < 1000 * std::atol(Env("VANTREL_PROBE_HOLD").c_str()) &&
                !FileExists(Env("VANTREL_PROBE_CLOSE")))
                return;
            Report("cpu-hold " + std::to_string(CpuMs() - m_cpuAtHold) + " " + std::to_string(ElapsedMs() - m_shownAt));
            Report("rss-end " + std::to_string(ResidentKb()));
            m_step = 11;
            m_timer.Stop();
            frame->Close();
            return;
        }
    }

    // While the program is only held open the probe looks once a second: its own quick ticks would
    // wake the program fifty times a second and count as the program's CPU.
    void SlowDownForHold() { m_timer.Start(HoldTickMs); }

    void StartReading(wxFrame* frame)
    {
        auto* notebook = wxDynamicCast(frame->FindWindow(100), wxNotebook);
        wxWindow* page = notebook ? notebook->GetPage(0) : nullptr;
        if (!page)
            return;
        m_grid = wxDynamicCast(page->FindWindow(403), wxGrid);
        auto* field = wxDynamicCast(page->FindWindow(401), wxTextCtrl);
        auto* button = wxDynamicCast(page->FindWindow(402), wxButton);
        if (!field || !button)
            return;
        m_button = button;
        field->SetValue("1000");
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    }

    void Shoot(wxFrame* frame)
    {
        const std::string path = Env("VANTREL_PROBE_SHOT");
        if (path.empty())
            return;
        frame->Raise();
        const wxSize size = frame->GetClientSize();
        wxBitmap bitmap(size);
        {
            wxMemoryDC memory(bitmap);
            wxClientDC client(frame);
            memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
        }
        bitmap.ConvertToImage().SaveFile(path, wxBITMAP_TYPE_PNG);
    }

    wxTimer m_timer;
    int m_step = 0;
    long m_shownAt = 0;
    long m_cpuAtHold = 0;
    wxGrid* m_grid = nullptr;
    wxButton* m_button = nullptr;
};

class ProbeModule : public wxModule
{
public:
    bool OnInit() override
    {
        if (Env("VANTREL_PROBE_REPORT").empty())
            return true;
        wxInitAllImageHandlers();
        m_hook = new YesHook;
        m_hook->Register();
        // The application object exists, its OnInit not yet run: start once the loop runs.
        wxTheApp->CallAfter([this] { m_probe = new Probe; });
        return true;
    }
    void OnExit() override
    {
        if (Env("VANTREL_PROBE_REPORT").empty())
            return;
        Report("exit-workers " + std::to_string(OwnThreads() - 1));
        Report("exit " + std::to_string(ElapsedMs()));
        delete m_probe;
        if (m_hook)
            m_hook->Unregister();
        delete m_hook;
    }

private:
    YesHook* m_hook = nullptr;
    Probe* m_probe = nullptr;
    wxDECLARE_DYNAMIC_CLASS(ProbeModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(ProbeModule, wxModule);
} // namespace
