#include "SystemSounds.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#ifdef __WXOSX__
#include <wx/sound.h>
#else
#include <canberra.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#endif

namespace
{
const wxString IconFileName = "brisol.ico";
const wxString ResourcesDirName = "Resources";

#ifdef __WXOSX__
const char* const SoundFolders[] = {"/System/Library/Sounds", "/Library/Sounds", "~/Library/Sounds"};
#else
const char* const SoundFolders[] = {"/usr/share/sounds", "/usr/local/share/sounds", "~/.local/share/sounds"};
#endif

// Replaced by tests through SetSoundPlayer; GUI thread only.
std::function<void(const wxString&)>& TestPlayer()
{
    static std::function<void(const wxString&)> player;
    return player;
}

#ifndef __WXOSX__
// Plays files through libcanberra on a thread of its own: connecting to the sound server can
// take long (or hang on a stuck server), and the GUI thread must never wait for it. Without a
// sound server every request simply fails inside libcanberra.
class CanberraPlayer
{
public:
    // Never destroyed: its thread may still be waiting when the process ends.
    static CanberraPlayer& Instance()
    {
        static CanberraPlayer* player = new CanberraPlayer;
        return *player;
    }

    void Play(std::string fileName)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A stuck server must not let requests pile up without end.
        if (m_queue.size() >= MaxQueued)
            return;
        m_queue.push_back(std::move(fileName));
        if (!m_started)
        {
            m_started = true;
            std::thread([this] { Run(); }).detach();
        }
        m_wake.notify_one();
    }

private:
    static constexpr size_t MaxQueued = 8;

    void Run()
    {
        ca_context* context = nullptr; // one context for the program's lifetime
        if (ca_context_create(&context) == CA_SUCCESS)
            ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Vantrel", nullptr);
        else
            context = nullptr;
        for (;;)
        {
            std::string fileName;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_queue.empty(); });
                fileName = std::move(m_queue.front());
                m_queue.pop_front();
            }
            // Returns once playback has started; a failure (no server, unreadable file) is silent.
            if (context)
                ca_context_play(context, 0, CA_PROP_MEDIA_FILENAME, fileName.c_str(), nullptr);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::string> m_queue;
    bool m_started = false;
};
#endif
} // namespace

SystemSound::SystemSound(std::wstring name_, std::wstring fileName_)
    : name(std::move(name_)), fileName(std::move(fileName_))
{
    const wxString shortName = wxFileName(fileName).GetName();
    friendlyName = shortName.empty() ? fileName : shortName.ToStdWstring();
}

wxString GetIconFileName()
{
    return GetIconFileName(wxStandardPaths::Get().GetExecutablePath());
}

wxString GetIconFileName(const wxString& executablePath)
{
    wxFileName path(executablePath);
    if (path.GetDirCount() > 0)
        path.RemoveLastDir();
    path.AppendDir(ResourcesDirName);
    // The whole name, extension included: an executable's own extension must not end up on the icon.
    path.SetFullName(IconFileName);
    return path.GetFullPath();
}

std::vector<wxString> GetSystemSoundFolders()
{
    std::vector<wxString> folders;
    for (const char* folder : SoundFolders)
    {
        wxString path(folder);
        if (path.StartsWith("~"))
            path = wxGetHomeDir() + path.Mid(1);
        folders.push_back(path);
    }
    return folders;
}

std::vector<SystemSound> GetSystemSounds()
{
    return GetSystemSounds(GetSystemSoundFolders());
}

std::vector<SystemSound> GetSystemSounds(const std::vector<wxString>& folders)
{
    wxLogNull quiet; // an unreadable folder is skipped without a message
    std::vector<SystemSound> sounds;
    for (const wxString& folder : folders)
    {
        if (!wxFileName::Exists(folder, wxFILE_EXISTS_ANY))
            continue;
        wxArrayString files;
        wxDir::GetAllFiles(folder, &files, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
        for (const wxString& file : files)
            sounds.emplace_back(wxFileName(file).GetName().ToStdWstring(), file.ToStdWstring());
    }
    return sounds;
}

void PlaySoundFileAsync(const wxString& fileName)
{
    if (TestPlayer())
    {
        TestPlayer()(fileName);
        return;
    }
    if (fileName.empty())
        return;
#ifdef __WXOSX__
    wxSound::Play(fileName, wxSOUND_ASYNC);
#else
    CanberraPlayer::Instance().Play(std::string(fileName.fn_str()));
#endif
}

void SetSoundPlayer(std::function<void(const wxString&)> player)
{
    TestPlayer() = std::move(player);
}
