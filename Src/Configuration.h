#pragma once

#include "ReplacingFile.h"

#include <boost/signals2/signal.hpp>
#include <wx/filename.h>
#include <wx/string.h>

#include <array>
#include <cstddef>
#include <functional>
#include <string>

// The force unit every chamber shows (the values of AppConfiguration::unit).
namespace ForceUnitMode
{
enum Value : int
{
    SameAsDevice = 0, // each chamber follows its instrument's unit
    MilliNewton = 1,
    Gram = 2,
};
}

// Folder of "%02d Settings.ini", "Config.ini" and "%02d ReadingsTest.txt"; the file-name part is
// empty, callers set it with SetFullName.
wxFileName GetSettingsDirectory();

// Called when a settings file could not be written (its path, and why): the settings changed are
// then used only until the program ends. The application tells the user; an empty function (the
// default) ignores it. Replaces the function set before.
void SetSettingsSaveFailureHandler(std::function<void(const wxString& path, const ReplaceOutcome& outcome)> handler);

// Called when a settings file exists but could not be read (its path, and the system's error
// number): its settings take their defaults, and the file is not replaced until the program ends
// or a later reading of it succeeds, so that settings the user cannot see now are not lost to a
// change made meanwhile. Setting the
// handler calls it at once for each file that could not be read before (the settings are loaded
// before there is a window to tell the user). Replaces the function set before.
void SetSettingsReadFailureHandler(std::function<void(const wxString& path, int error)> handler);

// The values a numeric chamber setting takes, both ends included.
struct SettingRange
{
    double min;
    double max;
};

// The settings of one chamber, kept in "%02d Settings.ini" in the settings folder.
class Configuration
{
public:
    // What the settings panel accepts for each numeric field; Load brings a value of the file into
    // this range, so a hand-edited file cannot hand the chamber a value the panel would refuse.
    static constexpr SettingRange TissueLengthRange{0.1, 10.0};
    static constexpr SettingRange TargetPressureRange{0.0, 33.33};
    static constexpr SettingRange NormalizationFactorRange{0.0, 2.0};
    static constexpr SettingRange WireDiameterRange{0.0, 1000.0};
    static constexpr SettingRange AveragingTimeRange{0, 600};
    static constexpr SettingRange DelayTimeRange{0, 600};
    // The most bytes of UTF-8 a sound file name or friendly name takes (a path is far shorter);
    // with the description and the user kept as a data file holds them, every settings file the
    // program writes stays one it reads.
    static constexpr std::size_t MaxSoundTextBytes = 8 * 1024;
    // The keys of the chamber's file.
    static constexpr std::size_t StoredKeys = 11;

    explicit Configuration(int chamber);

    static wxString GetSettingsFileName(int chamber);

    // Reads the chamber's file; a key it lacks, or cannot read exactly (no number, a byte that is
    // not UTF-8, a NUL), and every key of a missing file or of one that could not be read take their
    // defaults. Texts are read as written. Whole seconds are read as any number and rounded; every
    // value is brought into its range and every text within its bound. Never calls onChanged.
    bool Load();
    // Writes the settings changed since the last Load or Save into the chamber's file (a missing
    // file is written whole) unless dontLoadSave is set, then calls onChanged. Every other line of
    // the file stays as it is. A file that could not be written, or a link to something that is no
    // plain file, goes to the settings save failure handler; a file that exists but could not be
    // read is left as it is.
    bool Save();
    // The unit this chamber shows, from the application-wide mode.
    bool IsForceInMilliNewton() const;

    double eyePiece;          // tissue length (mm)
    double targetPressure;    // kPa
    double ic;                // normalization factor IC1 / IC100
    double wireOrPinDiameter; // µm
    int onlineAverageTime;    // s
    int delayTime;            // s; 0 takes the next update at once
    bool playSound;
    std::wstring soundFileName;
    std::wstring soundFriendlyName;
    wxString description;
    wxString user;
    bool forceInMilliNewton; // the instrument's unit, used when the mode is SameAsDevice
    bool dontLoadSave;       // set while the settings come from a loaded data file
    std::function<void()> onChanged;
    int chamber;

private:
    wxString GetFilePath() const;

    // Each key's value as the file was last read or written with it (as the program writes it).
    std::array<wxString, StoredKeys> m_stored;
};

// The application-wide force unit mode, kept in "Config.ini".
class AppConfiguration
{
public:
    // Reads "Config.ini" when it exists (a unit other than the three modes, or none, gives
    // SameAsDevice), then fires changed.
    void Load();
    // Writes "Config.ini" and fires changed; a failure goes to the settings save failure handler,
    // and a file that exists but could not be read is left as it is.
    void Save();

    int unit = ForceUnitMode::SameAsDevice;
    boost::signals2::signal<void()> changed;
};

// Owned by the application object; null until start-up sets it.
extern AppConfiguration* g_appConfiguration;
