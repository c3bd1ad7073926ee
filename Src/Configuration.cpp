#include "Configuration.h"

#include "FileBounds.h"
#include "NumberFormat.h"
#include "ReplacingFile.h"

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

AppConfiguration* g_appConfiguration = nullptr;

namespace
{
const wxString AppConfigFileName = "Config.ini";

// The settings files the program writes hold a few hundred bytes and two texts that a data file
// may bring (each at most the longest value a data file may hold); anything much larger, or a
// pipe or a device in a settings file's place, is no settings file of ours and is not read.
constexpr std::uint64_t MaxSettingsFileSize = 1024 * 1024;

// Whether the entry at path is a settings file that may be read.
bool IsReadableSettingsFile(const wxString& path)
{
    return IsPlainFileWithin(path, MaxSettingsFileSize);
}

// Opens an INI file by its full path, reading what it holds. An entry in its place that is no settings file is removed first: the file is then
// written anew with what the program holds.
std::unique_ptr<wxFileConfig> OpenIni(const wxString& path)
{
    if (wxFileName::Exists(path, wxFILE_EXISTS_ANY) && !IsReadableSettingsFile(path))
        wxRemoveFile(path);
    return std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, path, wxEmptyString,
                                          wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE, wxConvAuto());
}

std::function<void(const wxString&, const ReplaceOutcome&)>& SaveFailureHandler()
{
    static std::function<void(const wxString&, const ReplaceOutcome&)> handler;
    return handler;
}

// Writes what config holds to path. The old file gives way only to a complete new one that has
// reached the disk, so a full disk or a power cut during a save never leaves a settings file cut
// short or missing; a settings file that is a link stays one. On a failure the old file stays as
// it was, and the failure goes to the handler: a folder in the file's place, say, would otherwise
// lose every settings change without a word.
void SaveIni(wxFileConfig& config, const wxString& path)
{
    // Written here, never by the object's destructor.
    config.DisableAutoSave();
    wxMemoryOutputStream memory;
    ReplaceOutcome outcome{ReplaceFailure::WriteFailed, 0};
    if (config.Save(memory, wxConvUTF8))
    {
        std::string bytes(memory.GetLength(), '\0');
        if (!bytes.empty())
            memory.CopyTo(&bytes[0], bytes.size());
        outcome = ReplacingFile::WriteWhole(path, bytes);
    }
    if (!outcome.Ok() && SaveFailureHandler())
        SaveFailureHandler()(path, outcome);
}

void EnsureSettingsDirectory()
{
    const wxFileName dir = GetSettingsDirectory();
    if (!dir.DirExists())
        wxFileName::Mkdir(dir.GetPath(wxPATH_GET_VOLUME), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
}

wxString SettingsPath(const wxString& fileName)
{
    wxFileName path = GetSettingsDirectory();
    path.SetFullName(fileName);
    return path.GetFullPath();
}

// Doubles go through our own formatting so the file never depends on the locale. A value beyond
// the field's range is taken as its nearer end; one that is not a number at all is not taken.
void ReadDouble(const wxFileConfig& config, const wxString& key, double& field, const SettingRange& range)
{
    wxString text;
    double value = 0.0;
    if (config.Read(key, &text) && ParseNumber(text, value) && !std::isnan(value))
        field = std::clamp(value, range.min, range.max);
}

void ReadInt(const wxFileConfig& config, const wxString& key, int& field, const SettingRange& range)
{
    long value = 0;
    if (config.Read(key, &value))
        field = static_cast<int>(std::clamp(value, static_cast<long>(range.min), static_cast<long>(range.max)));
}

// What a chamber without a settings file starts from; the unit flag is not a stored setting.
void SetDefaults(Configuration& configuration)
{
    configuration.eyePiece = 1.4;
    configuration.targetPressure = 13.3;
    configuration.ic = 0.9;
    configuration.wireOrPinDiameter = 40.0;
    configuration.onlineAverageTime = 2;
    configuration.delayTime = 60;
    configuration.playSound = false;
    configuration.soundFileName.clear();
    configuration.soundFriendlyName.clear();
    configuration.description.clear();
    configuration.user.clear();
}
} // namespace

void SetSettingsSaveFailureHandler(std::function<void(const wxString& path, const ReplaceOutcome& outcome)> handler)
{
    SaveFailureHandler() = std::move(handler);
}

wxFileName GetSettingsDirectory()
{
    wxFileName dir;
#ifdef __WXOSX__
    // The parent of the application's own data folder: Application Support.
    dir = wxFileName(wxStandardPaths::Get().GetUserLocalDataDir());
    dir.SetFullName(wxEmptyString);
#else
    // wxGTK's per-application folder sits directly in $HOME; use the XDG data home instead.
    wxString base;
    if (!wxGetEnv("XDG_DATA_HOME", &base) || base.empty())
        base = wxFileName::GetHomeDir() + wxFILE_SEP_PATH + ".local" + wxFILE_SEP_PATH + "share";
    dir.AssignDir(base);
#endif
    dir.AppendDir("Kelvara");
    dir.AppendDir("Vantrel");
    return dir;
}

Configuration::Configuration(int chamber_)
    : eyePiece(0.0),
      targetPressure(0.0),
      ic(0.0),
      wireOrPinDiameter(0.0),
      onlineAverageTime(0),
      delayTime(0),
      playSound(false),
      forceInMilliNewton(true),
      dontLoadSave(false),
      chamber(chamber_)
{
    Load();
}

wxString Configuration::GetSettingsFileName(int chamber)
{
    wxASSERT(chamber > 0 && chamber <= 4);
    return wxString::Format("%02d Settings.ini", chamber);
}

wxString Configuration::GetFilePath() const
{
    return SettingsPath(GetSettingsFileName(chamber));
}

bool Configuration::Load()
{
    if (dontLoadSave)
        return true;

    const wxString path = GetFilePath();
    // A key the file lacks, or whose value is no number, takes what a missing file gives: a tissue
    // length, wire diameter or target pressure of 0 gives no result at all, and on a reload the
    // value left from before (a data file's, say) is not the chamber's own.
    SetDefaults(*this);
    if (!IsReadableSettingsFile(path))
    {
        forceInMilliNewton = true;
        return true;
    }

    wxLogNull quiet; // a damaged file gives what can be read, without messages
    const auto config = OpenIni(path);
    ReadInt(*config, "/delayTime", delayTime, DelayTimeRange);
    ReadDouble(*config, "/eyePiece", eyePiece, TissueLengthRange);
    ReadDouble(*config, "/ic", ic, NormalizationFactorRange);
    ReadInt(*config, "/onlineAverageTime", onlineAverageTime, AveragingTimeRange);
    ReadDouble(*config, "/targetPressure", targetPressure, TargetPressureRange);
    ReadDouble(*config, "/wireOrPinDiameter", wireOrPinDiameter, WireDiameterRange);
    config->Read("/playSound", &playSound);
    // One string for both sound keys: a missing file name empties it, a missing friendly
    // name repeats the file name.
    wxString sound;
    config->Read("/Sounds/fileName", &sound);
    soundFileName = sound.ToStdWstring();
    config->Read("/Sounds/friendlyName", &sound);
    soundFriendlyName = sound.ToStdWstring();
    config->Read("/Info/Description", &description);
    config->Read("/Info/User", &user);
    // A text longer than a data file may hold would make the saved file one that cannot be opened.
    description = DataFileText(description);
    user = DataFileText(user);
    return true;
}

bool Configuration::Save()
{
    if (!dontLoadSave)
    {
        wxLogNull quiet; // failures to write are not reported
        EnsureSettingsDirectory();
        auto config = OpenIni(GetFilePath());
        config->Write("/delayTime", static_cast<long>(delayTime));
        config->Write("/eyePiece", FormatNumber(eyePiece));
        config->Write("/ic", FormatNumber(ic));
        config->Write("/onlineAverageTime", static_cast<long>(onlineAverageTime));
        config->Write("/targetPressure", FormatNumber(targetPressure));
        config->Write("/wireOrPinDiameter", FormatNumber(wireOrPinDiameter));
        config->Write("/playSound", playSound);
        config->Write("/Sounds/fileName", wxString(soundFileName));
        config->Write("/Sounds/friendlyName", wxString(soundFriendlyName));
        config->Write("/Info/Description", description);
        config->Write("/Info/User", user);
        SaveIni(*config, GetFilePath());
    }
    if (onChanged)
        onChanged();
    return true;
}

bool Configuration::IsForceInMilliNewton() const
{
    // Before the application has set up its settings, follow the chamber's own flag.
    const int mode = g_appConfiguration ? g_appConfiguration->unit : ForceUnitMode::SameAsDevice;
    if (mode == ForceUnitMode::SameAsDevice)
        return forceInMilliNewton;
    return mode == ForceUnitMode::MilliNewton;
}

void AppConfiguration::Load()
{
    const wxString path = SettingsPath(AppConfigFileName);
    if (IsReadableSettingsFile(path))
    {
        wxLogNull quiet;
        const auto config = OpenIni(path);
        long value = 0;
        config->Read("/unit", &value, 0L);
        unit = static_cast<int>(value);
    }
    changed();
}

void AppConfiguration::Save()
{
    wxLogNull quiet;
    EnsureSettingsDirectory();
    const wxString path = SettingsPath(AppConfigFileName);
    auto config = OpenIni(path);
    config->Write("/unit", static_cast<long>(unit));
    changed();
    SaveIni(*config, path);
}
