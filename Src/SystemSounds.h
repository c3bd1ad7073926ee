#pragma once

#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

// One sound file of the system's sound folders, offered as a chamber's alarm sound.
struct SystemSound
{
    // friendlyName is derived from fileName: its name without directory and extension, or the
    // whole path when that is empty.
    SystemSound(std::wstring name, std::wstring fileName);

    std::wstring name;     // the sound's identifier (GetSystemSounds: same as the derived friendly name)
    std::wstring fileName; // full path of the file
    std::wstring friendlyName;
};

// Full path of "brisol.ico" in the Resources folder beside the folder that holds the running
// executable. Whether the file exists is the caller's affair.
wxString GetIconFileName();
// The same for a given executable path: ".../Contents/MacOS/app" gives
// ".../Contents/Resources/brisol.ico".
wxString GetIconFileName(const wxString& executablePath);

// The folders searched for sounds, in search order, "~" already expanded to the home folder.
std::vector<wxString> GetSystemSoundFolders();

// Every file in the system sound folders and their subfolders, hidden files included, folder by
// folder in search order and within a folder in listing order; no sorting, filtering or
// de-duplication. Missing or unreadable folders contribute nothing and report nothing.
std::vector<SystemSound> GetSystemSounds();
std::vector<SystemSound> GetSystemSounds(const std::vector<wxString>& folders);

// Plays a sound file once without waiting for it (libcanberra on Linux, wxSound on macOS).
void PlaySoundFileAsync(const wxString& fileName);
// Tests: routes playback to player instead; an empty function restores real playback.
void SetSoundPlayer(std::function<void(const wxString&)> player);
