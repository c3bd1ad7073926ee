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
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

AppConfiguration* g_appConfiguration = nullptr;

namespace
{
const wxString AppConfigFileName = "Config.ini";

// The settings files the program writes hold a few hundred bytes and four bounded texts; anything
// much larger, or a pipe or a device in a settings file's place, is no settings file of ours and
// is not read.
constexpr std::uint64_t MaxSettingsFileSize = 1024 * 1024;

// What reading a settings file found.
struct SettingsFile
{
    enum class State
    {
        Missing,    // nothing at the name
        NotOurs,    // a folder, a pipe, a device or a file beyond the bound: not read
        Unreadable, // a file that exists but could not be read
        Read,
    };
    State state = State::Missing;
    int error = 0;     // why an Unreadable file could not be read
    std::string bytes; // what a Read file holds
};

SettingsFile Unreadable(int error)
{
    SettingsFile file;
    file.state = SettingsFile::State::Unreadable;
    file.error = error;
    return file;
}

// Reads the settings file at path whole. An entry that is no plain file is judged without being
// opened (opening a device may do something), and a pipe is never waited on.
SettingsFile ReadSettingsFile(const wxString& path)
{
    SettingsFile file;
    const wxCharBuffer name = path.fn_str();
    struct stat status;
    if (::stat(name, &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? file : Unreadable(errno);
    file.state = SettingsFile::State::NotOurs;
    if (!S_ISREG(status.st_mode) || static_cast<std::uint64_t>(status.st_size) > MaxSettingsFileSize)
        return file;

    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? SettingsFile() : Unreadable(errno);
    // Something else may have taken the name since it was measured: the bound holds for what is read.
    int error = 0;
    if (::fstat(fd, &status) != 0)
        error = errno;
    else if (S_ISREG(status.st_mode))
    {
        char buffer[16 * 1024];
        while (file.bytes.size() <= MaxSettingsFileSize)
        {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
            {
                error = errno;
                break;
            }
            if (count == 0)
            {
                file.state = SettingsFile::State::Read;
                break;
            }
            file.bytes.append(buffer, static_cast<size_t>(count));
        }
    }
    ::close(fd);
    if (error != 0)
        return Unreadable(error);
    if (file.state != SettingsFile::State::Read)
        file.bytes.clear();
    return file;
}

// The settings files that exist but could not be read at their last reading, with the reason:
// they are not replaced until the program ends, or until a later reading succeeds.
std::map<wxString, int>& UnreadFiles()
{
    static std::map<wxString, int> files;
    return files;
}

std::function<void(const wxString&, int)>& ReadFailureHandler()
{
    static std::function<void(const wxString&, int)> handler;
    return handler;
}

void MarkUnread(const wxString& path, int error)
{
    UnreadFiles()[path] = error;
    if (ReadFailureHandler())
        ReadFailureHandler()(path, error);
}

// The INI text of bytes (UTF-8, or what the toolkit's automatic conversion makes of them).
std::unique_ptr<wxFileConfig> ParseIni(const std::string& bytes)
{
    wxMemoryInputStream in(bytes.data(), bytes.size());
    return std::make_unique<wxFileConfig>(in, wxConvAuto());
}

// What the settings file at path holds, or null when there is nothing to read: no file, no file
// of ours, or one that could not be read (which is then marked and reported).
std::unique_ptr<wxFileConfig> LoadIni(const wxString& path)
{
    const SettingsFile file = ReadSettingsFile(path);
    if (file.state == SettingsFile::State::Unreadable)
    {
        MarkUnread(path, file.error);
        return nullptr;
    }
    UnreadFiles().erase(path);
    return file.state == SettingsFile::State::Read ? ParseIni(file.bytes) : nullptr;
}

std::function<void(const wxString&, const ReplaceOutcome&)>& SaveFailureHandler()
{
    static std::function<void(const wxString&, const ReplaceOutcome&)> handler;
    return handler;
}

bool IniBytes(wxFileConfig& config, std::string& bytes)
{
    wxMemoryOutputStream memory;
    if (!config.Save(memory, wxConvUTF8))
        return false;
    bytes.assign(memory.GetLength(), '\0');
    if (!bytes.empty())
        memory.CopyTo(&bytes[0], bytes.size());
    return true;
}

void EnsureSettingsDirectory()
{
    const wxFileName dir = GetSettingsDirectory();
    if (!dir.DirExists())
        wxFileName::Mkdir(dir.GetPath(wxPATH_GET_VOLUME), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
}

// Writes the settings at path: write sets the program's keys in what the file holds (the keys it
// does not know are kept, unless they would take the file beyond what is read). A file that exists
// but could not be read, now or earlier in this run, is left as it is: its settings would be lost.
// The old file gives way only to a complete new one that has reached the disk, so a full disk or a
// power cut during a save never leaves a settings file cut short or missing; a settings file that
// is a link stays one. On a failure the old file stays as it was, and the failure goes to the
// handler: a folder in the file's place, say, would otherwise lose every settings change without a
// word.
void SaveIni(const wxString& path, const std::function<void(wxFileConfig&)>& write)
{
    if (UnreadFiles().count(path) != 0)
        return;
    EnsureSettingsDirectory();
    const SettingsFile file = ReadSettingsFile(path);
    if (file.state == SettingsFile::State::Unreadable)
    {
        MarkUnread(path, file.error);
        return;
    }
    auto config = ParseIni(file.state == SettingsFile::State::Read ? file.bytes : std::string());
    write(*config);
    // Written here, never by the object's destructor.
    config->DisableAutoSave();
    std::string bytes;
    ReplaceOutcome outcome{ReplaceFailure::WriteFailed, 0};
    bool ok = IniBytes(*config, bytes);
    if (ok && bytes.size() > MaxSettingsFileSize)
    {
        config = ParseIni(std::string());
        write(*config);
        ok = IniBytes(*config, bytes);
    }
    if (ok)
        outcome = ReplacingFile::WriteWhole(path, bytes);
    if (!outcome.Ok() && SaveFailureHandler())
        SaveFailureHandler()(path, outcome);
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

// Whole seconds take any number the decimal settings take ("30.0", "1e1"), rounded to the
// nearest second within the range.
void ReadSeconds(const wxFileConfig& config, const wxString& key, int& field, const SettingRange& range)
{
    wxString text;
    double value = 0.0;
    if (config.Read(key, &text) && ParseNumber(text, value) && !std::isnan(value))
        field = static_cast<int>(std::lround(std::clamp(value, range.min, range.max)));
}

wxString SoundText(const wxString& text)
{
    return CutToUtf8Bytes(text, Configuration::MaxSoundTextBytes);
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

void SetSettingsReadFailureHandler(std::function<void(const wxString& path, int error)> handler)
{
    ReadFailureHandler() = std::move(handler);
    if (ReadFailureHandler())
    {
        for (const auto& [path, error] : UnreadFiles())
            ReadFailureHandler()(path, error);
    }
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

    // A key the file lacks, or whose value is no number, takes what a missing file gives: a tissue
    // length, wire diameter or target pressure of 0 gives no result at all, and on a reload the
    // value left from before (a data file's, say) is not the chamber's own.
    SetDefaults(*this);
    wxLogNull quiet; // a damaged file gives what can be read, without messages
    const auto config = LoadIni(GetFilePath());
    if (!config)
    {
        forceInMilliNewton = true;
        return true;
    }

    ReadSeconds(*config, "/delayTime", delayTime, DelayTimeRange);
    ReadDouble(*config, "/eyePiece", eyePiece, TissueLengthRange);
    ReadDouble(*config, "/ic", ic, NormalizationFactorRange);
    ReadSeconds(*config, "/onlineAverageTime", onlineAverageTime, AveragingTimeRange);
    ReadDouble(*config, "/targetPressure", targetPressure, TargetPressureRange);
    ReadDouble(*config, "/wireOrPinDiameter", wireOrPinDiameter, WireDiameterRange);
    config->Read("/playSound", &playSound);
    // One string for both sound keys: a missing file name empties it, a missing friendly
    // name repeats the file name.
    wxString sound;
    config->Read("/Sounds/fileName", &sound);
    soundFileName = SoundText(sound).ToStdWstring();
    config->Read("/Sounds/friendlyName", &sound);
    soundFriendlyName = SoundText(sound).ToStdWstring();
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
        wxLogNull quiet; // failures are told through the handlers
        SaveIni(GetFilePath(), [this](wxFileConfig& config) {
            config.Write("/delayTime", static_cast<long>(delayTime));
            config.Write("/eyePiece", FormatNumber(eyePiece));
            config.Write("/ic", FormatNumber(ic));
            config.Write("/onlineAverageTime", static_cast<long>(onlineAverageTime));
            config.Write("/targetPressure", FormatNumber(targetPressure));
            config.Write("/wireOrPinDiameter", FormatNumber(wireOrPinDiameter));
            config.Write("/playSound", playSound);
            config.Write("/Sounds/fileName", SoundText(wxString(soundFileName)));
            config.Write("/Sounds/friendlyName", SoundText(wxString(soundFriendlyName)));
            config.Write("/Info/Description", DataFileText(description));
            config.Write("/Info/User", DataFileText(user));
        });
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
    wxLogNull quiet;
    if (const auto config = LoadIni(SettingsPath(AppConfigFileName)))
    {
        long value = 0;
        config->Read("/unit", &value, 0L);
        // A mode no menu item stands for shows forces in no known way: take the default.
        unit = value >= ForceUnitMode::SameAsDevice && value <= ForceUnitMode::Gram ? static_cast<int>(value)
                                                                                      : ForceUnitMode::SameAsDevice;
    }
    changed();
}

void AppConfiguration::Save()
{
    wxLogNull quiet;
    changed();
    SaveIni(SettingsPath(AppConfigFileName),
            [this](wxFileConfig& config) { config.Write("/unit", static_cast<long>(unit)); });
}
