#include "Configuration.h"

#include "ConfigurationFile.h"
#include "FileBounds.h"
#include "NumberFormat.h"
#include "ReplacingFile.h"

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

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
        Unreadable, // a file that exists but could not be read, or is no text in its encoding
        Read,
    };
    State state = State::Missing;
    int error = 0;     // why an Unreadable file could not be read
    SettingsText text; // what a Read file holds
};

// Reads the settings file at path whole. An entry that is no plain file is judged without being
// opened (opening a device may do something), and a pipe is never waited on.
SettingsFile ReadSettingsFile(const wxString& path)
{
    SettingsFile file;
    const BoundedRead read = ReadPlainFile(path, MaxSettingsFileSize);
    switch (read.outcome)
    {
    case BoundedRead::Outcome::Missing:
        break;
    case BoundedRead::Outcome::NotPlain:
    case BoundedRead::Outcome::TooLarge:
        file.state = SettingsFile::State::NotOurs;
        break;
    case BoundedRead::Outcome::Failed:
        file.state = SettingsFile::State::Unreadable;
        file.error = read.error;
        break;
    case BoundedRead::Outcome::Read:
        file.state = SettingsFile::State::Read;
        // A file marked as UTF-16 or UTF-32 whose bytes are not text in it cannot be read as written.
        if (!file.text.Parse(read.bytes))
        {
            file.state = SettingsFile::State::Unreadable;
            file.error = EILSEQ;
        }
        break;
    }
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

// The INI reader over what the file holds; a `$` is an ordinary character of a text.
std::unique_ptr<wxFileConfig> ParseIni(const SettingsText& text)
{
    const std::string bytes = text.ReaderText();
    wxMemoryInputStream in(bytes.data(), bytes.size());
    auto config = std::make_unique<wxFileConfig>(in, wxConvUTF8);
    config->SetExpandEnvVars(false);
    return config;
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
    return file.state == SettingsFile::State::Read ? ParseIni(file.text) : nullptr;
}

std::function<void(const wxString&, const ReplaceOutcome&)>& SaveFailureHandler()
{
    static std::function<void(const wxString&, const ReplaceOutcome&)> handler;
    return handler;
}

void EnsureSettingsDirectory()
{
    const wxFileName dir = GetSettingsDirectory();
    if (!dir.DirExists())
        wxFileName::Mkdir(dir.GetPath(wxPATH_GET_VOLUME), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
}

// Whether path is a symbolic link to something that is no plain file (a pipe, a device such as
// /dev/null, a folder): a save would write in the place of what it names.
bool LinksToNoFile(const wxString& path)
{
    const wxCharBuffer name = path.fn_str();
    struct stat entry;
    return ::lstat(name, &entry) == 0 && S_ISLNK(entry.st_mode) && ::stat(name, &entry) == 0 &&
           !S_ISREG(entry.st_mode);
}

// A key of a settings file: its group ("" for none) and its name.
struct IniKey
{
    const char* group;
    const char* name;
};

// A key a save sets, and its value as text.
struct IniValue
{
    IniKey key;
    wxString value;
};

// The line "key=value" exactly as the INI writer writes it (quoted and escaped so that the reader
// gives the value back).
std::string IniLine(const char* name, const wxString& value)
{
    wxMemoryInputStream empty(nullptr, 0);
    wxFileConfig config(empty, wxConvUTF8);
    config.DisableAutoSave();
    config.Write(wxString("/") + name, value);
    wxMemoryOutputStream memory;
    std::string line;
    if (config.Save(memory, wxConvUTF8))
    {
        line.assign(memory.GetLength(), '\0');
        if (!line.empty())
            memory.CopyTo(&line[0], line.size());
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

std::string WithValues(SettingsText text, const std::vector<IniValue>& values)
{
    for (const IniValue& value : values)
        text.Set(value.key.group, value.key.name, IniLine(value.key.name, value.value));
    return text.Bytes();
}

// Writes the settings at path: values(whole) gives the keys to set, every key when whole, and the
// save changes their lines in what the file holds and keeps every other line as it is (unless the
// file would then be beyond what is read: it is then written with the program's keys alone). A
// missing file, or a pipe or a file beyond the bound in its place, is written whole. A file that
// exists but could not be read, now or earlier in this run, is left as it is: its settings would be
// lost; so is what a link leads to that is no plain file. The old file gives way only to a complete
// new one that has reached the disk, so a full disk or a power cut during a save never leaves a
// settings file cut short or missing; a settings file that is a link stays one. On a failure the old
// file stays as it was, and the failure goes to the handler: a folder in the file's place, say,
// would otherwise lose every settings change without a word. True when the file holds the values.
bool SaveIni(const wxString& path, const std::function<std::vector<IniValue>(bool whole)>& values)
{
    if (UnreadFiles().count(path) != 0)
        return false;
    EnsureSettingsDirectory();
    ReplaceOutcome outcome{ReplaceFailure::NotReplaceable, 0};
    if (LinksToNoFile(path))
    {
        if (SaveFailureHandler())
            SaveFailureHandler()(path, outcome);
        return false;
    }
    const SettingsFile file = ReadSettingsFile(path);
    if (file.state == SettingsFile::State::Unreadable)
    {
        MarkUnread(path, file.error);
        return false;
    }
    const bool kept = file.state == SettingsFile::State::Read;
    const std::vector<IniValue> changed = values(!kept);
    if (kept && changed.empty())
        return true;
    std::string bytes = WithValues(kept ? file.text : SettingsText(), changed);
    if (bytes.size() > MaxSettingsFileSize)
        bytes = WithValues(SettingsText(), values(true));
    outcome = ReplacingFile::WriteWhole(path, bytes);
    if (!outcome.Ok() && SaveFailureHandler())
        SaveFailureHandler()(path, outcome);
    return outcome.Ok();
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

// The keys of a chamber's file, in the order a whole file is written.
const IniKey ChamberKeys[] = {
    {"", "delayTime"},         {"", "eyePiece"},           {"", "ic"},
    {"", "onlineAverageTime"}, {"", "targetPressure"},     {"", "wireOrPinDiameter"},
    {"", "playSound"},         {"Sounds", "fileName"},     {"Sounds", "friendlyName"},
    {"Info", "Description"},   {"Info", "User"},
};
static_assert(std::size(ChamberKeys) == Configuration::StoredKeys);

// The value of each of ChamberKeys as the program writes it.
std::array<wxString, Configuration::StoredKeys> ValueTexts(const Configuration& c)
{
    return {wxString::Format("%d", c.delayTime),
            FormatNumber(c.eyePiece),
            FormatNumber(c.ic),
            wxString::Format("%d", c.onlineAverageTime),
            FormatNumber(c.targetPressure),
            FormatNumber(c.wireOrPinDiameter),
            c.playSound ? "1" : "0",
            SoundText(wxString(c.soundFileName)),
            SoundText(wxString(c.soundFriendlyName)),
            DataFileText(c.description),
            DataFileText(c.user)};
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
        m_stored = ValueTexts(*this);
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
    m_stored = ValueTexts(*this);
    return true;
}

bool Configuration::Save()
{
    if (!dontLoadSave)
    {
        wxLogNull quiet; // failures are told through the handlers
        // Only what changed since the file was read or written: a key the program could not read
        // (a decimal comma, a byte that is not UTF-8) keeps its line as the file holds it.
        const auto texts = ValueTexts(*this);
        const bool saved = SaveIni(GetFilePath(), [&](bool whole) {
            std::vector<IniValue> values;
            for (std::size_t i = 0; i < texts.size(); ++i)
            {
                if (whole || texts[i] != m_stored[i])
                    values.push_back({ChamberKeys[i], texts[i]});
            }
            return values;
        });
        if (saved)
            m_stored = texts;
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
    SaveIni(SettingsPath(AppConfigFileName), [this](bool) {
        return std::vector<IniValue>{{{"", "unit"}, wxString::Format("%d", unit)}};
    });
}
