#include "AssertRecorder.h"
#include "Configuration.h"
#include "DataFileCheck.h"
#include "Encoded.h"
#include "LibcFaults.h"
#include "TempHome.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// The most a settings file may hold and still be read.
constexpr std::uintmax_t kReadBound = 1024 * 1024;

class ConfigurationTest : public testing::Test
{
protected:
    std::string SettingsFile(const std::string& name) const { return home.SettingsDir() + "/" + name; }

    void WriteSettings(const std::string& name, const std::string& text) const
    {
        fs::create_directories(home.SettingsDir());
        std::ofstream(SettingsFile(name)) << text;
    }

    std::string ReadSettings(const std::string& name) const
    {
        std::ifstream in(SettingsFile(name));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TempHome home;
};

void ExpectDefaults(const Configuration& config)
{
    EXPECT_EQ(config.eyePiece, 1.4);
    EXPECT_EQ(config.targetPressure, 13.3);
    EXPECT_EQ(config.ic, 0.9);
    EXPECT_EQ(config.wireOrPinDiameter, 40.0);
    EXPECT_EQ(config.onlineAverageTime, 2);
    EXPECT_EQ(config.delayTime, 60);
    EXPECT_FALSE(config.playSound);
    EXPECT_TRUE(config.soundFileName.empty());
    EXPECT_TRUE(config.soundFriendlyName.empty());
    EXPECT_TRUE(config.description.empty());
    EXPECT_TRUE(config.user.empty());
    EXPECT_TRUE(config.forceInMilliNewton);
}

// The settings of a chamber without a file, with what change makes of them.
Configuration DefaultsChangedBy(const std::function<void(Configuration&)>& change)
{
    Configuration settings(4); // the tests leave chamber 4 without a file
    change(settings);
    return settings;
}

// Every setting as text, one a line, so that a comparison names each one that differs.
std::string Described(const Configuration& c)
{
    std::ostringstream text;
    text.precision(17);
    text << "eyePiece " << c.eyePiece << "\ntargetPressure " << c.targetPressure << "\nic " << c.ic
         << "\nwireOrPinDiameter " << c.wireOrPinDiameter << "\nonlineAverageTime " << c.onlineAverageTime
         << "\ndelayTime " << c.delayTime << "\nplaySound " << c.playSound << "\nfileName "
         << wxString(c.soundFileName).utf8_str().data() << "\nfriendlyName "
         << wxString(c.soundFriendlyName).utf8_str().data() << "\ndescription " << c.description.utf8_str().data()
         << "\nuser " << c.user.utf8_str().data() << "\nforceInMilliNewton " << c.forceInMilliNewton << "\n";
    return text.str();
}

void ExpectSameSettings(const Configuration& config, const Configuration& expected)
{
    EXPECT_EQ(Described(config), Described(expected));
}
} // namespace

TEST_F(ConfigurationTest, SettingsFolderFollowsDataHome)
{
    EXPECT_EQ(GetSettingsDirectory().GetPath(), home.SettingsDir());
    const std::string xdg = home.Path() + "/xdg";
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    EXPECT_EQ(GetSettingsDirectory().GetPath(), xdg + "/Kelvara/Vantrel");
    unsetenv("XDG_DATA_HOME");
}

TEST_F(ConfigurationTest, FirstStartGivesDefaultsAndWritesNothing)
{
    for (int chamber = 1; chamber <= 4; ++chamber)
        ExpectDefaults(Configuration(chamber));
    AppConfiguration app;
    app.Load();
    EXPECT_EQ(app.unit, ForceUnitMode::SameAsDevice);
    // No file, not even the folder, until something is saved.
    EXPECT_FALSE(fs::exists(home.Path() + "/.local"));
}

TEST_F(ConfigurationTest, SaveWritesEveryKeyAndLoadReadsItBack)
{
    Configuration config(3);
    config.eyePiece = 2.25;
    config.targetPressure = 10.1;
    config.ic = 0.85;
    config.wireOrPinDiameter = 25.4;
    config.onlineAverageTime = 3;
    config.delayTime = 0;
    config.playSound = true;
    config.soundFileName = L"/usr/share/sounds/bell.oga";
    config.soundFriendlyName = L"bell";
    config.description = wxString::FromUTF8("Mesenteric artery, 2nd order; \"µ\" and = signs");
    config.user = "  Ana  ";
    EXPECT_TRUE(config.Save());

    const std::string text = ReadSettings("03 Settings.ini");
    for (const char* line : {"delayTime=0", "eyePiece=2.25", "ic=0.85", "onlineAverageTime=3", "targetPressure=10.1",
                             "wireOrPinDiameter=25.4", "playSound=1", "[Sounds]", "fileName=/usr/share/sounds/bell.oga",
                             "friendlyName=bell", "[Info]"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " missing in\n" << text;

    Configuration loaded(3);
    EXPECT_EQ(loaded.eyePiece, 2.25);
    EXPECT_EQ(loaded.targetPressure, 10.1);
    EXPECT_EQ(loaded.ic, 0.85);
    EXPECT_EQ(loaded.wireOrPinDiameter, 25.4);
    EXPECT_EQ(loaded.onlineAverageTime, 3);
    EXPECT_EQ(loaded.delayTime, 0);
    EXPECT_TRUE(loaded.playSound);
    EXPECT_EQ(loaded.soundFileName, L"/usr/share/sounds/bell.oga");
    EXPECT_EQ(loaded.soundFriendlyName, L"bell");
    EXPECT_EQ(loaded.description, config.description);
    EXPECT_EQ(loaded.user, "  Ana  ");
    // Other chambers keep their own files.
    ExpectDefaults(Configuration(2));
}

TEST_F(ConfigurationTest, NumbersDoNotDependOnTheLocale)
{
    // A settings file written under a comma-decimal locale must load anywhere, and the other way round.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the set-up installs locales-all";
    Configuration config(1);
    config.eyePiece = 1.75;
    config.Save();
    const bool written = ReadSettings("01 Settings.ini").find("eyePiece=1.75") != std::string::npos;
    const double loaded = Configuration(1).eyePiece;
    std::setlocale(LC_ALL, "C");
    EXPECT_TRUE(written);
    EXPECT_EQ(loaded, 1.75);
}

// A hand-written file with only some keys left the others at 0: a tissue length of 0 made the
// tension and pressure columns "-nan". A missing key takes what a missing file gives; the keys
// present are read as they are. Both sound keys share one value: a missing friendly name repeats
// the file name.
TEST_F(ConfigurationTest, MissingKeysTakeTheirDefaults)
{
    struct Case
    {
        const char* file;
        std::function<void(Configuration&)> present; // what the keys present change from the defaults
    };
    const Case cases[] = {
        {"", [](Configuration&) {}},
        {"delayTime=0\n", [](Configuration& c) { c.delayTime = 0; }},
        {"eyePiece=1.2\n[Sounds]\nfileName=/a/b.wav\n",
         [](Configuration& c) {
             c.eyePiece = 1.2;
             c.soundFileName = c.soundFriendlyName = L"/a/b.wav";
         }},
        {"targetPressure=20\nplaySound=1\nic=0.8\n",
         [](Configuration& c) {
             c.targetPressure = 20;
             c.playSound = true;
             c.ic = 0.8;
         }},
        {"wireOrPinDiameter=25\nonlineAverageTime=5\n[Info]\nUser=Ann\n",
         [](Configuration& c) {
             c.wireOrPinDiameter = 25;
             c.onlineAverageTime = 5;
             c.user = "Ann";
         }},
        {"[Sounds]\nfriendlyName=Ping\n[Info]\nDescription=rat\n",
         [](Configuration& c) {
             c.soundFriendlyName = L"Ping";
             c.description = "rat";
         }},
        // Present but no number: as if it were missing.
        {"eyePiece=abc\ndelayTime=soon\ntargetPressure=nan\n", [](Configuration&) {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        WriteSettings("01 Settings.ini", c.file);
        const Configuration expected = DefaultsChangedBy(c.present);

        // At start-up, and on a reload over the settings a data file brought (File > New).
        Configuration loaded(1);
        Configuration reloaded(1);
        reloaded.dontLoadSave = true;
        reloaded.eyePiece = 3.5;
        reloaded.targetPressure = 7.0;
        reloaded.ic = 1.5;
        reloaded.wireOrPinDiameter = 200.0;
        reloaded.onlineAverageTime = 9;
        reloaded.delayTime = 90;
        reloaded.playSound = true;
        reloaded.soundFileName = reloaded.soundFriendlyName = L"/data/file.wav";
        reloaded.description = reloaded.user = "from the data file";
        reloaded.forceInMilliNewton = false;
        reloaded.dontLoadSave = false;
        reloaded.Load();
        EXPECT_FALSE(reloaded.forceInMilliNewton) << "the unit flag is no setting of the file";
        reloaded.forceInMilliNewton = true;

        ExpectSameSettings(loaded, expected);
        ExpectSameSettings(reloaded, expected);
    }
}

TEST_F(ConfigurationTest, DamagedFileLoadsWhatItCan)
{
    WriteSettings("02 Settings.ini", "eyePiece=abc\nic=0.7\n[Info\nUser=x\n\x01\x02=\n");
    Configuration config(2);
    EXPECT_EQ(config.eyePiece, 1.4); // unreadable: its default
    EXPECT_EQ(config.ic, 0.7);
}

// A hand-edited settings file must not hand the chamber values the settings panel refuses (a delay
// of 900 s would trip the countdown's assertion at every Add Point). Every numeric value is brought
// into the panel's range where it is loaded; a value that is no number at all is not taken: the
// field keeps its default.
TEST_F(ConfigurationTest, ValuesBeyondThePanelsRangesAreBroughtIntoThem)
{
    struct Case
    {
        const char* line;
        double Configuration::*doubleField;
        int Configuration::*intField;
        double expected;
    };
    const Case cases[] = {
        {"delayTime=900", nullptr, &Configuration::delayTime, 600},
        {"delayTime=-5", nullptr, &Configuration::delayTime, 0},
        {"delayTime=0", nullptr, &Configuration::delayTime, 0},
        {"delayTime=600", nullptr, &Configuration::delayTime, 600},
        {"delayTime=99999999999999", nullptr, &Configuration::delayTime, 600}, // beyond int
        {"onlineAverageTime=601", nullptr, &Configuration::onlineAverageTime, 600},
        {"onlineAverageTime=-1", nullptr, &Configuration::onlineAverageTime, 0},
        {"eyePiece=0", &Configuration::eyePiece, nullptr, 0.1},
        {"eyePiece=10.5", &Configuration::eyePiece, nullptr, 10.0},
        {"eyePiece=inf", &Configuration::eyePiece, nullptr, 10.0},
        {"eyePiece=nan", &Configuration::eyePiece, nullptr, 1.4}, // not a number: its default
        {"eyePiece=2.75", &Configuration::eyePiece, nullptr, 2.75},
        {"targetPressure=40", &Configuration::targetPressure, nullptr, 33.33},
        {"targetPressure=-2", &Configuration::targetPressure, nullptr, 0.0},
        {"ic=2.5", &Configuration::ic, nullptr, 2.0},
        {"ic=-0.1", &Configuration::ic, nullptr, 0.0},
        {"wireOrPinDiameter=5000", &Configuration::wireOrPinDiameter, nullptr, 1000.0},
        {"wireOrPinDiameter=-40", &Configuration::wireOrPinDiameter, nullptr, 0.0},
        {"wireOrPinDiameter=-inf", &Configuration::wireOrPinDiameter, nullptr, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        WriteSettings("03 Settings.ini", std::string(c.line) + "\n");
        const Configuration config(3);
        if (c.doubleField)
        {
            EXPECT_EQ(config.*c.doubleField, c.expected);
        }
        else
        {
            EXPECT_EQ(config.*c.intField, static_cast<int>(c.expected));
        }
    }
}

TEST_F(ConfigurationTest, DontLoadSaveAppliesButWritesNothing)
{
    Configuration config(4);
    int calls = 0;
    config.onChanged = [&] { ++calls; };
    config.Save();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(fs::exists(SettingsFile("04 Settings.ini")));

    // While the settings come from a data file: the callback runs, the file stays, Load does nothing.
    config.dontLoadSave = true;
    config.eyePiece = 9.0;
    config.Save();
    EXPECT_EQ(calls, 2);
    EXPECT_NE(ReadSettings("04 Settings.ini").find("eyePiece=1.4"), std::string::npos);
    config.Load();
    EXPECT_EQ(config.eyePiece, 9.0);

    // Clearing the flag and loading brings the chamber's own settings back, without the callback.
    config.dontLoadSave = false;
    config.Load();
    EXPECT_EQ(config.eyePiece, 1.4);
    EXPECT_EQ(calls, 2);
}

TEST_F(ConfigurationTest, ReloadWithoutFileResetsUnitFlag)
{
    Configuration config(1);
    config.forceInMilliNewton = false;
    config.targetPressure = 5;
    config.Load();
    EXPECT_TRUE(config.forceInMilliNewton);
    EXPECT_EQ(config.targetPressure, 13.3);
}

TEST_F(ConfigurationTest, SettingsFileNamesAndChamberAssertion)
{
    EXPECT_EQ(Configuration::GetSettingsFileName(1), "01 Settings.ini");
    EXPECT_EQ(Configuration::GetSettingsFileName(4), "04 Settings.ini");
    AssertRecorder::ExpectAssertions expect;
    EXPECT_EQ(Configuration::GetSettingsFileName(5), "05 Settings.ini");
    EXPECT_EQ(Configuration::GetSettingsFileName(0), "00 Settings.ini");
    EXPECT_EQ(expect.Conditions(), std::vector<std::string>(2, "chamber > 0 && chamber <= 4"));
}

TEST_F(ConfigurationTest, UnitFollowsApplicationMode)
{
    AppConfiguration app;
    Configuration config(1);
    config.forceInMilliNewton = false;

    // Before the application has its settings, the chamber's own flag counts.
    EXPECT_FALSE(config.IsForceInMilliNewton());

    g_appConfiguration = &app;
    struct
    {
        int mode;
        bool flag;
        bool expected;
    } cases[] = {{0, true, true}, {0, false, false}, {1, false, true}, {1, true, true},
                 {2, true, false}, {2, false, false}, {7, true, false}};
    for (const auto& c : cases)
    {
        app.unit = c.mode;
        config.forceInMilliNewton = c.flag;
        EXPECT_EQ(config.IsForceInMilliNewton(), c.expected) << "mode " << c.mode << " flag " << c.flag;
    }
    g_appConfiguration = nullptr;
}

TEST_F(ConfigurationTest, AppConfigurationSignalsOnLoadAndSave)
{
    AppConfiguration app;
    int fired = 0;
    app.changed.connect([&] { ++fired; });

    app.Load(); // no file: mode stays 0, the signal fires anyway
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(app.unit, 0);

    app.unit = ForceUnitMode::Gram;
    app.Save();
    EXPECT_EQ(fired, 2);
    EXPECT_NE(ReadSettings("Config.ini").find("unit=2"), std::string::npos);

    AppConfiguration reloaded;
    reloaded.Load();
    EXPECT_EQ(reloaded.unit, 2);

    // A file without the key gives mode 0.
    WriteSettings("Config.ini", "other=1\n");
    reloaded.Load();
    EXPECT_EQ(reloaded.unit, 0);
}

// A settings file is read whole at start. One that is no settings file of ours (many megabytes, or a
// pipe that nobody writes to) must not stall the start, for ever in the case of the pipe: it is not
// read, the chamber starts from the defaults, and saving writes a proper file in its place.
TEST_F(ConfigurationTest, EntriesThatAreNoSettingsFileAreNotRead)
{
    struct Entry
    {
        const char* name;
        void (*make)(const std::string& path);
    };
    const Entry entries[] = {
        {"a file of 2 MB",
         [](const std::string& path) {
             std::ofstream(path) << "eyePiece=2.5\nunit=2\n" << std::string(2 * 1024 * 1024, '#') << "\n";
         }},
        {"a pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
    };
    for (const Entry& entry : entries)
    {
        SCOPED_TRACE(entry.name);
        fs::create_directories(home.SettingsDir());
        for (const char* name : {"01 Settings.ini", "Config.ini"})
        {
            fs::remove(SettingsFile(name));
            entry.make(SettingsFile(name));
        }
        const auto started = std::chrono::steady_clock::now();
        Configuration config(1);
        ExpectDefaults(config);
        AppConfiguration app;
        app.Load();
        EXPECT_EQ(app.unit, ForceUnitMode::SameAsDevice);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));

        config.eyePiece = 2.0;
        config.Save();
        app.unit = ForceUnitMode::Gram;
        app.Save();
        EXPECT_TRUE(fs::is_regular_file(SettingsFile("01 Settings.ini")));
        EXPECT_EQ(Configuration(1).eyePiece, 2.0);
        AppConfiguration reloaded;
        reloaded.Load();
        EXPECT_EQ(reloaded.unit, ForceUnitMode::Gram);
    }
}

// The description and the user go into every saved data file, which refuses a value longer than it
// may hold: a hand-edited settings file with a longer text made every saved file one that could not
// be opened again. Such a text is cut to what a data file holds, at a character boundary.
TEST_F(ConfigurationTest, TextsAreCutToWhatADataFileHolds)
{
    const std::string e = "\xC3\xA9"; // é, two bytes
    std::string description;
    for (size_t i = 0; i < DataFileCheck::MaxValueLength; ++i)
        description += e;
    WriteSettings("01 Settings.ini", "[Info]\nDescription=x" + description + "\nUser=short\n");
    Configuration config(1);
    const wxScopedCharBuffer utf8 = config.description.utf8_str();
    EXPECT_LE(utf8.length(), DataFileCheck::MaxValueLength);
    EXPECT_GE(utf8.length(), DataFileCheck::MaxValueLength - 1);
    EXPECT_EQ(std::string(utf8.data(), utf8.length()), ("x" + description).substr(0, utf8.length()));
    EXPECT_EQ(config.user, "short");
}

// A settings file was rewritten through a temporary that was never flushed, after the old file had
// been removed: a power cut could leave the chamber's settings empty or missing. The new file now
// reaches the disk before it takes the old one's name, and the folder after.
TEST_F(ConfigurationTest, SettingsReachTheDiskBeforeTheyReplaceTheFile)
{
    Configuration config(1);
    config.Save(); // makes the folder and a first file
    char real[PATH_MAX];
    ASSERT_NE(::realpath(home.SettingsDir().c_str(), real), nullptr);
    const std::string folder = real, target = folder + "/01 Settings.ini";

    config.eyePiece = 2.5;
    std::vector<LibcFaults::Call> calls;
    {
        LibcFaults::Watch watch(folder);
        config.Save();
        calls = watch.Calls();
    }
    std::vector<std::string> steps;
    for (const LibcFaults::Call& call : calls)
    {
        if (call.op == LibcFaults::Op::Fsync)
            steps.push_back(call.path == folder ? "fsync folder" : call.path == target ? "fsync target" : "fsync temp");
        else if (call.op == LibcFaults::Op::Rename)
            steps.push_back(call.to == target ? "rename onto target" : "rename elsewhere");
    }
    const std::vector<std::string> expected = {"fsync temp", "rename onto target", "fsync folder"};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(Configuration(1).eyePiece, 2.5);
}

// A settings file kept elsewhere behind a symbolic link (a synchronised folder, say) lost its link
// at the first save: the link became a file of its own and the linked file kept the old settings.
TEST_F(ConfigurationTest, ASettingsFileBehindALinkStaysLinked)
{
    const std::string elsewhere = home.Path() + "/synced";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere + "/01 Settings.ini") << "eyePiece=1.8\n";
    std::ofstream(elsewhere + "/Config.ini") << "unit=1\n";
    fs::create_directories(home.SettingsDir());
    fs::create_symlink(elsewhere + "/01 Settings.ini", SettingsFile("01 Settings.ini"));
    fs::create_symlink(elsewhere + "/Config.ini", SettingsFile("Config.ini"));

    Configuration config(1);
    EXPECT_EQ(config.eyePiece, 1.8);
    config.eyePiece = 2.2;
    config.Save();
    AppConfiguration app;
    app.Load();
    EXPECT_EQ(app.unit, ForceUnitMode::MilliNewton);
    app.unit = ForceUnitMode::Gram;
    app.Save();

    for (const char* name : {"01 Settings.ini", "Config.ini"})
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fs::is_symlink(SettingsFile(name)));
    }
    EXPECT_EQ(Configuration(1).eyePiece, 2.2);
    std::ifstream linked(elsewhere + "/Config.ini");
    std::stringstream text;
    text << linked.rdbuf();
    EXPECT_NE(text.str().find("unit=2"), std::string::npos);
}

// Whole seconds must take every number the decimal settings take ("30.0", "1e1"), rounded to the
// second and brought into the range however far beyond it they lie (also beyond any integer type);
// no number at all leaves the default.
TEST_F(ConfigurationTest, WholeSecondsTakeAnyNumberRoundedIntoTheRange)
{
    const struct
    {
        const char* line;
        int Configuration::*field;
        int expected;
    } cases[] = {
        {"delayTime=30.0", &Configuration::delayTime, 30},
        {"delayTime= 45 ", &Configuration::delayTime, 45},
        {"delayTime=29.5", &Configuration::delayTime, 30},
        {"delayTime=0.4", &Configuration::delayTime, 0},
        {"delayTime=99999999999999999999", &Configuration::delayTime, 600},
        {"delayTime=2147483648", &Configuration::delayTime, 600},
        {"delayTime=-2147483649", &Configuration::delayTime, 0},
        {"delayTime=1e300", &Configuration::delayTime, 600},
        {"delayTime=inf", &Configuration::delayTime, 600},
        {"delayTime=nan", &Configuration::delayTime, 60},
        {"delayTime=30s", &Configuration::delayTime, 60},
        {"delayTime=", &Configuration::delayTime, 60},
        {"onlineAverageTime=1e1", &Configuration::onlineAverageTime, 10},
        {"onlineAverageTime=3.49", &Configuration::onlineAverageTime, 3},
        {"onlineAverageTime=-0.6", &Configuration::onlineAverageTime, 0},
        {"onlineAverageTime=600.4", &Configuration::onlineAverageTime, 600},
        {"onlineAverageTime=two", &Configuration::onlineAverageTime, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        WriteSettings("02 Settings.ini", std::string(c.line) + "\n");
        EXPECT_EQ(Configuration(2).*c.field, c.expected);
    }
}

// A unit other than the three modes in "Config.ini" must not be used (forces would show in g with
// no Force unit item checked): it takes the default, as a missing one does.
TEST_F(ConfigurationTest, UnitOutsideTheModesTakesTheDefault)
{
    const std::pair<const char*, int> cases[] = {
        {"unit=0", ForceUnitMode::SameAsDevice}, {"unit=1", ForceUnitMode::MilliNewton},
        {"unit=2", ForceUnitMode::Gram},         {"unit=5", ForceUnitMode::SameAsDevice},
        {"unit=-1", ForceUnitMode::SameAsDevice}, {"unit=3", ForceUnitMode::SameAsDevice},
        {"unit=4294967298", ForceUnitMode::SameAsDevice}, {"unit=g", ForceUnitMode::SameAsDevice},
    };
    for (const auto& [line, expected] : cases)
    {
        SCOPED_TRACE(line);
        WriteSettings("Config.ini", std::string(line) + "\n");
        AppConfiguration app;
        app.unit = ForceUnitMode::Gram; // as a reload finds it
        app.Load();
        EXPECT_EQ(app.unit, expected);
    }
}

// A settings file the program writes must be one it reads again: long texts (a sound file name is
// written twice, as file name and friendly name) or keys of the file's own must not take it beyond
// what is read, or the next start takes the defaults for every setting. Every text is bounded where
// it is read and where it is written.
TEST_F(ConfigurationTest, EveryWrittenFileReadsBackWhole)
{
    const std::string longName = "/sounds/" + std::string(600 * 1024, 's') + ".wav";
    const std::wstring wideName(longName.begin(), longName.end());
    const struct
    {
        const char* name;
        std::string file;                          // the settings file before (none when empty)
        std::function<void(Configuration&)> edit; // what the user changes before it is saved
    } cases[] = {
        {"a long sound file name, read and saved", "[Sounds]\nfileName=" + longName + "\n", {}},
        {"long texts set in the program", "",
         [&](Configuration& c) {
             c.soundFileName = wideName;
             c.soundFriendlyName = wideName;
             c.description = wxString('d', 600 * 1024);
             c.user = wxString('u', 600 * 1024);
         }},
        {"a key of the file's own that nearly fills it",
         "other=" + std::string(kReadBound - 100, 'o') + "\n[Info]\nDescription=short\n",
         [](Configuration& c) { c.user = wxString('u', 600 * 1024); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove(SettingsFile("01 Settings.ini"));
        if (!c.file.empty())
            WriteSettings("01 Settings.ini", c.file);
        Configuration config(1);
        if (c.edit)
            c.edit(config);
        config.eyePiece = 2.5;
        config.Save();
        EXPECT_LE(fs::file_size(SettingsFile("01 Settings.ini")), kReadBound);

        const Configuration loaded(1);
        EXPECT_EQ(loaded.eyePiece, 2.5) << "the file must be read";
        const wxScopedCharBuffer written = wxString(config.soundFileName).utf8_str();
        EXPECT_EQ(wxString(loaded.soundFileName).utf8_str().length(),
                  std::min<size_t>(written.length(), Configuration::MaxSoundTextBytes));
        EXPECT_EQ(loaded.soundFriendlyName, loaded.soundFileName);
        EXPECT_LE(loaded.description.utf8_str().length(), DataFileCheck::MaxValueLength);
        EXPECT_LE(loaded.user.utf8_str().length(), DataFileCheck::MaxValueLength);
        EXPECT_EQ(loaded.description, config.description.Left(loaded.description.length()));
        EXPECT_EQ(loaded.user, config.user.Left(loaded.user.length()));
        EXPECT_FALSE(loaded.user.empty() && !config.user.empty());
    }
}

// A settings file that exists but cannot be read (not the user's to read, a link loop, a failing
// disk) must never be replaced by the defaults plus a change, which would lose its tissue length,
// delay, description and user. It is reported with its reason, its settings take their defaults,
// and it is not replaced, not even once it can be read again, until a reading succeeds: that
// brings its settings back, and saving then keeps them.
TEST_F(ConfigurationTest, AFileThatCannotBeReadIsNeverReplaced)
{
    const struct
    {
        const char* name;
        // Makes the file at path unreadable; what it returns undoes it.
        std::function<std::function<void()>(const std::string& path)> spoil;
        int error;
    } cases[] = {
        {"no permission to open it",
         [](const std::string& path) {
             fs::permissions(path, fs::perms::none);
             // Root opens any file: the refusal a user meets is made for root too.
             auto watch = std::make_shared<LibcFaults::Watch>(path, [](LibcFaults::Call& call) {
                 return call.op == LibcFaults::Op::Open ? EACCES : 0;
             });
             return [path, watch]() mutable {
                 watch.reset();
                 fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
             };
         },
         EACCES},
        {"an input/output error while it is read",
         [](const std::string& path) {
             auto watch = std::make_shared<LibcFaults::Watch>(path, [](LibcFaults::Call& call) {
                 return call.op == LibcFaults::Op::Read ? EIO : 0;
             });
             return [watch]() mutable { watch.reset(); };
         },
         EIO},
        {"a link that leads round to itself",
         [](const std::string& path) {
             fs::rename(path, path + ".kept");
             fs::create_symlink(fs::path(path).filename(), path);
             return [path] {
                 fs::remove(path);
                 fs::rename(path + ".kept", path);
             };
         },
         ELOOP},
    };
    const std::string chamberText = "delayTime=5\neyePiece=2.5\n[Info]\nDescription=Rat aorta\nUser=Ann\n";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteSettings("01 Settings.ini", chamberText);
        WriteSettings("Config.ini", "unit=2\n");
        char real[PATH_MAX];
        ASSERT_NE(::realpath(home.SettingsDir().c_str(), real), nullptr);
        std::vector<std::pair<std::string, int>> told;
        SetSettingsReadFailureHandler(
            [&](const wxString& path, int error) { told.emplace_back(path.ToStdString(), error); });
        const std::string chamberFile = SettingsFile("01 Settings.ini"), unitFile = SettingsFile("Config.ini");
        // The watch compares the paths the kernel gives back.
        std::function<void()> undoChamber = c.spoil(std::string(real) + "/01 Settings.ini");
        Configuration config(1);
        ExpectDefaults(config);
        undoChamber();
        std::function<void()> undoUnit = c.spoil(std::string(real) + "/Config.ini");
        AppConfiguration app;
        app.Load();
        EXPECT_EQ(app.unit, ForceUnitMode::SameAsDevice);
        undoUnit();
        const std::vector<std::pair<std::string, int>> expected = {{chamberFile, c.error}, {unitFile, c.error}};
        EXPECT_EQ(told, expected);

        // Changed while the files cannot be read, and again once they can: used, never written.
        for (int round = 0; round < 2; ++round)
        {
            undoChamber = round == 0 ? c.spoil(std::string(real) + "/01 Settings.ini") : std::function<void()>([] {});
            config.eyePiece = 3.0 + round;
            config.Save();
            undoChamber();
            undoUnit = round == 0 ? c.spoil(std::string(real) + "/Config.ini") : std::function<void()>([] {});
            app.unit = ForceUnitMode::MilliNewton;
            app.Save();
            undoUnit();
            EXPECT_EQ(ReadSettings("01 Settings.ini"), chamberText);
            EXPECT_EQ(ReadSettings("Config.ini"), "unit=2\n");
        }
        EXPECT_EQ(config.eyePiece, 4.0);
        EXPECT_EQ(app.unit, ForceUnitMode::MilliNewton);

        // A file that has a later handler learns of it at once; a reading that succeeds ends the guard.
        told.clear();
        SetSettingsReadFailureHandler(
            [&](const wxString& path, int error) { told.emplace_back(path.ToStdString(), error); });
        EXPECT_EQ(told, expected);
        SetSettingsReadFailureHandler({});
        config.Load();
        EXPECT_EQ(config.eyePiece, 2.5);
        EXPECT_EQ(config.delayTime, 5);
        config.eyePiece = 2.75;
        config.Save();
        app.Load();
        EXPECT_EQ(app.unit, ForceUnitMode::Gram);
        app.unit = ForceUnitMode::MilliNewton;
        app.Save();
        const Configuration reloaded(1);
        EXPECT_EQ(reloaded.eyePiece, 2.75);
        EXPECT_EQ(reloaded.delayTime, 5);
        EXPECT_EQ(reloaded.description, "Rat aorta");
        EXPECT_EQ(reloaded.user, "Ann");
        EXPECT_EQ(ReadSettings("Config.ini"), "unit=1\n");
    }
}

namespace
{
// A text as a wxString from its UTF-8 bytes.
wxString Utf8(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

// The file's text with the first line that starts with from replaced by to.
std::string WithLine(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at == std::string::npos)
        return text;
    return text.replace(at, text.find_first_of("\r\n", at) - at, to);
}
} // namespace

// A text of a settings file is what it says: "$HOME" or "%PATH%" are no variables to the program,
// and a backslash is kept, whether the program wrote the text or a hand did.
TEST_F(ConfigurationTest, TextsAreReadAsWritten)
{
    setenv("USER", "alice", 1);
    const std::string texts[] = {
        "Price $5, see $HOME and ${USER}", "$(HOME) %PATH% %USER%", "C:\\sounds\\bell.wav", "\\$HOME and \\\\server",
        "ends in a backslash\\", "\"quoted\" and \\\"escaped\\\"", " leading and trailing ", "tab\there",
    };
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(text);
        Configuration config(1);
        config.description = Utf8(text);
        config.user = Utf8(text);
        config.soundFileName = Utf8(text).ToStdWstring();
        config.soundFriendlyName = Utf8(text).ToStdWstring();
        config.Save();
        for (int round = 0; round < 2; ++round) // as written, and after File > New
        {
            Configuration loaded(1);
            if (round == 1)
                loaded.Load();
            EXPECT_EQ(loaded.description, Utf8(text));
            EXPECT_EQ(loaded.user, Utf8(text));
            EXPECT_EQ(loaded.soundFileName, Utf8(text).ToStdWstring());
            EXPECT_EQ(loaded.soundFriendlyName, Utf8(text).ToStdWstring());
        }
    }

    // Written by hand: read as written, and kept so when another setting is saved.
    const std::string file = "delayTime=60\n[Sounds]\nfileName=C:\\sounds\\$SOUND.wav\n"
                             "[Info]\nDescription=Rat $HOME aorta\nUser=$USER\n";
    WriteSettings("01 Settings.ini", file);
    Configuration config(1);
    EXPECT_EQ(config.description, "Rat $HOME aorta");
    EXPECT_EQ(config.user, "$USER");
    EXPECT_EQ(config.soundFileName, L"C:\\sounds\\$SOUND.wav");
    EXPECT_EQ(config.soundFriendlyName, L"C:\\sounds\\$SOUND.wav");
    config.delayTime = 30;
    config.Save();
    EXPECT_EQ(ReadSettings("01 Settings.ini"), WithLine(file, "delayTime=", "delayTime=30"));
    unsetenv("USER");
}

// A settings file linked to a pipe or a device elsewhere: saving must not put a file in the place
// of what the link names (a link to /dev/null would replace the system's). The link, and what it
// names, stay as they are, and the failure is told; a link to a settings file is written through.
TEST_F(ConfigurationTest, ALinkToWhatIsNoFileIsNeverWrittenThrough)
{
    const std::string elsewhere = home.Path() + "/elsewhere";
    const struct
    {
        const char* name;
        mode_t kind;
        bool needsRoot;
    } cases[] = {
        {"a named pipe", S_IFIFO | 0600, false},
        {"a device (the null device's numbers)", S_IFCHR | 0666, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue; // only root makes a device node
        fs::remove_all(elsewhere);
        fs::remove_all(home.SettingsDir());
        fs::create_directories(elsewhere);
        fs::create_directories(home.SettingsDir());
        for (const char* name : {"01 Settings.ini", "Config.ini"})
        {
            const std::string target = elsewhere + "/" + name;
            ASSERT_EQ(::mknod(target.c_str(), c.kind, ::makedev(1, 3)), 0) << std::strerror(errno);
            fs::create_symlink(target, SettingsFile(name));
        }
        std::vector<std::pair<std::string, ReplaceFailure>> told;
        SetSettingsSaveFailureHandler([&](const wxString& path, const ReplaceOutcome& outcome) {
            told.emplace_back(path.ToStdString(), outcome.failure);
        });

        const auto started = std::chrono::steady_clock::now();
        Configuration config(1);
        ExpectDefaults(config);
        config.eyePiece = 2.0;
        config.Save();
        AppConfiguration app;
        app.Load();
        app.unit = ForceUnitMode::Gram;
        app.Save();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
        SetSettingsSaveFailureHandler({});

        const std::vector<std::pair<std::string, ReplaceFailure>> expected = {
            {SettingsFile("01 Settings.ini"), ReplaceFailure::NotReplaceable},
            {SettingsFile("Config.ini"), ReplaceFailure::NotReplaceable}};
        EXPECT_EQ(told, expected);
        for (const char* name : {"01 Settings.ini", "Config.ini"})
        {
            SCOPED_TRACE(name);
            EXPECT_TRUE(fs::is_symlink(SettingsFile(name)));
            struct stat status;
            ASSERT_EQ(::lstat((elsewhere + "/" + name).c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & S_IFMT, c.kind & S_IFMT);
        }
        EXPECT_EQ(config.eyePiece, 2.0) << "the change is used all the same";
        fs::remove_all(elsewhere);
    }
}

namespace
{
// A chamber's file with texts of every width of UTF-8, and what it gives.
const std::string kWideFile = "eyePiece=2.5\n[Sounds]\nfileName=/home/u/Ger\xC3\xA4usch.wav\nfriendlyName=Gong\n"
                              "[Info]\nDescription=Gef\xC3\xA4\xC3\x9F \xE2\x82\xAC \xF0\x9D\x84\x9E $HOME\n"
                              "User=Zo\xC3\xAB\n";

void ExpectWideFileSettings(const Configuration& config)
{
    EXPECT_EQ(config.eyePiece, 2.5);
    EXPECT_EQ(config.soundFileName, Utf8("/home/u/Ger\xC3\xA4usch.wav").ToStdWstring());
    EXPECT_EQ(config.soundFriendlyName, L"Gong");
    EXPECT_EQ(config.description, Utf8("Gef\xC3\xA4\xC3\x9F \xE2\x82\xAC \xF0\x9D\x84\x9E $HOME"));
    EXPECT_EQ(config.user, Utf8("Zo\xC3\xAB"));
}
} // namespace

// Some editors save a settings file in UTF-16 or UTF-32 with a byte-order mark. Such a file is read
// whole, and a save writes it as UTF-8 with every text as it was; a UTF-8 file keeps its mark. A
// file whose mark promises what its bytes are not is told as unreadable and never replaced.
TEST_F(ConfigurationTest, FilesWithAByteOrderMarkAreReadWhole)
{
    const struct
    {
        const char* encoding;
        std::string mark;
        bool savedAsUtf8; // a save writes UTF-8 without a mark
    } cases[] = {
        {"UTF-8", "\xEF\xBB\xBF", false},
        {"UTF-16LE", "\xFF\xFE", true},
        {"UTF-16BE", "\xFE\xFF", true},
        {"UTF-32LE", std::string("\xFF\xFE\0\0", 4), true},
        {"UTF-32BE", std::string("\0\0\xFE\xFF", 4), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.encoding);
        WriteSettings("01 Settings.ini", c.mark + Encoded(kWideFile, c.encoding));
        Configuration config(1);
        ExpectWideFileSettings(config);
        config.delayTime = 10;
        config.Save();
        const std::string changed = WithLine(kWideFile, "eyePiece=2.5", "eyePiece=2.5\ndelayTime=10");
        EXPECT_EQ(ReadSettings("01 Settings.ini"), c.savedAsUtf8 ? changed : c.mark + changed);
        const Configuration loaded(1);
        ExpectWideFileSettings(loaded);
        EXPECT_EQ(loaded.delayTime, 10);
    }

    const std::pair<const char*, std::string> broken[] = {
        {"UTF-16LE with a high surrogate alone", std::string("\xFF\xFE" "a\0=\0\x00\xD8" "B\0", 10)},
        {"UTF-16BE with a low surrogate alone", std::string("\xFE\xFF\0a\0=\xDC\x00\0B", 10)},
        {"UTF-16LE cut inside a unit", std::string("\xFF\xFE" "a\0=", 5)},
        {"UTF-32LE beyond Unicode", std::string("\xFF\xFE\0\0" "a\0\0\0\0\0\x11\0", 12)},
    };
    std::vector<std::pair<std::string, int>> told;
    SetSettingsReadFailureHandler(
        [&](const wxString& path, int error) { told.emplace_back(path.ToStdString(), error); });
    int chamber = 0;
    for (const auto& [name, bytes] : broken)
    {
        SCOPED_TRACE(name);
        const std::string file = SettingsFile(Configuration::GetSettingsFileName(++chamber).ToStdString());
        WriteSettings(fs::path(file).filename(), bytes);
        told.clear();
        Configuration config(chamber);
        ExpectDefaults(config);
        config.eyePiece = 3.0;
        config.Save();
        const std::vector<std::pair<std::string, int>> expected = {{file, EILSEQ}};
        EXPECT_EQ(told, expected);
        EXPECT_EQ(ReadSettings(fs::path(file).filename()), bytes);
    }
    SetSettingsReadFailureHandler({});
}

// A line the INI reader cannot take exactly (a byte that is not UTF-8, a NUL) must cost neither the
// rest of the file nor its own bytes: its key keeps its default, every other key is read as
// written, and a save of another setting leaves the line as the file holds it.
TEST_F(ConfigurationTest, ALineThatIsNoTextKeepsItsDefaultAndItsBytes)
{
    const std::string nul(1, '\0');
    const struct
    {
        const char* name;
        std::string file;
        std::function<void(Configuration&)> expected; // what the file changes from the defaults
    } cases[] = {
        {"a Latin-1 byte in one value beside UTF-8 texts",
         "delayTime=60\nic=0.8\n[Sounds]\nfileName=/home/u/Ger\xE4usch.wav\nfriendlyName=Ger\xC3\xA4usch\n"
         "[Info]\nDescription=Gef\xC3\xA4\xC3\x9F\nUser=Ann\n",
         [](Configuration& c) {
             c.ic = 0.8;
             c.soundFriendlyName = Utf8("Ger\xC3\xA4usch").ToStdWstring();
             c.description = Utf8("Gef\xC3\xA4\xC3\x9F");
             c.user = "Ann";
         }},
        {"a NUL in a value",
         "delayTime=60\n[Info]\nDescription=Rat" + nul + "aorta\nUser=Ann\n[Sounds]\nfileName=/s/bell.wav\n",
         [](Configuration& c) {
             c.user = "Ann";
             c.soundFileName = c.soundFriendlyName = L"/s/bell.wav";
         }},
        {"a NUL at the start of the file", nul + "\ndelayTime=60\neyePiece=2.5\n",
         [](Configuration& c) { c.eyePiece = 2.5; }},
        {"a group header that is not UTF-8 hides its keys",
         "delayTime=60\n[Sounds]\nfileName=/s/a.wav\n[Info\xFF]\nfileName=/s/other.wav\nUser=Bob\n"
         "[Info]\nDescription=rat\n",
         [](Configuration& c) {
             c.soundFileName = c.soundFriendlyName = L"/s/a.wav";
             c.description = "rat";
         }},
        {"an overlong form and a surrogate in UTF-8",
         "delayTime=60\n[Info]\nDescription=\xC0\xAF\nUser=\xED\xA0\x80\n[Sounds]\nfriendlyName=ok\n",
         [](Configuration& c) { c.soundFriendlyName = L"ok"; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteSettings("01 Settings.ini", c.file);
        Configuration config(1);
        ExpectSameSettings(config, DefaultsChangedBy(c.expected));

        config.delayTime = 30;
        config.Save();
        EXPECT_EQ(ReadSettings("01 Settings.ini"), WithLine(c.file, "delayTime=60", "delayTime=30"))
            << "only the changed key is written";
    }
}

// A save writes the settings the user changed and nothing else: a value the program could not read
// (a decimal comma typed by hand), comments, keys of the file's own, line ends and spacing stay as
// the file holds them. A key the file lacks is added to its group.
TEST_F(ConfigurationTest, ASaveChangesOnlyTheKeysThatChanged)
{
    const std::string file = "; typed by hand\r\neyePiece=2,25\r\nic=1,1\r\n  targetPressure = 10,0\r\n"
                             "wireOrPinDiameter=25,5\r\nonlineAverageTime=3\r\ndelayTime=30.0\r\nmine=kept\r\n"
                             "[Sounds]\r\nfileName=/s/a.wav\r\n[Info]\r\nDescription=Rat aorta\r\n# end";
    const struct
    {
        const char* name;
        std::function<void(Configuration&)> change;
        std::string saved;
    } cases[] = {
        {"the averaging time", [](Configuration& c) { c.onlineAverageTime = 5; },
         WithLine(file, "onlineAverageTime=", "onlineAverageTime=5")},
        {"the tissue length, read as its default", [](Configuration& c) { c.eyePiece = 2.5; },
         WithLine(file, "eyePiece=", "eyePiece=2.5")},
        {"the target pressure, with blanks around its name", [](Configuration& c) { c.targetPressure = 12; },
         WithLine(file, "  targetPressure", "targetPressure=12")},
        {"the delay, kept as 30.0 until then", [](Configuration& c) { c.delayTime = 40; },
         WithLine(file, "delayTime=", "delayTime=40")},
        {"the description", [](Configuration& c) { c.description = "Rat aorta, 2nd"; },
         WithLine(file, "Description=", "Description=Rat aorta, 2nd")},
        {"the sound, whose name the file lacks", [](Configuration& c) { c.playSound = true; },
         WithLine(file, "mine=kept", "mine=kept\r\nplaySound=1")},
        {"the user, whom the file lacks", [](Configuration& c) { c.user = "Ann"; },
         file.substr(0, file.size() - 5) + "User=Ann\r\n# end"},
        {"the friendly name and the file name", [](Configuration& c) {
             c.soundFriendlyName = L"Gong";
             c.soundFileName = L"/s/b.wav";
         },
         WithLine(file, "fileName=", "fileName=/s/b.wav\r\nfriendlyName=Gong")},
        {"nothing", [](Configuration&) {}, file},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteSettings("02 Settings.ini", file);
        Configuration config(2);
        EXPECT_EQ(config.eyePiece, 1.4);
        EXPECT_EQ(config.delayTime, 30);
        c.change(config);
        config.Save();
        EXPECT_EQ(ReadSettings("02 Settings.ini"), c.saved);
        // A second save of the same settings changes nothing more.
        config.Save();
        EXPECT_EQ(ReadSettings("02 Settings.ini"), c.saved);
    }

    // The unit of "Config.ini" likewise.
    WriteSettings("Config.ini", "# mode\nunit=1\nother=x\n");
    AppConfiguration app;
    app.Load();
    app.unit = ForceUnitMode::Gram;
    app.Save();
    EXPECT_EQ(ReadSettings("Config.ini"), "# mode\nunit=2\nother=x\n");
}

// The line a save changes is the one the reader took the value from (names in any case, the last of
// a repeated key), and a line added keeps to the file's line ends and groups.
TEST_F(ConfigurationTest, ASavedSettingTakesTheLineItWasReadFrom)
{
    const struct
    {
        const char* file;
        std::function<void(Configuration&)> change;
        const char* saved;
    } cases[] = {
        {"[info]\ndescription=old\n", [](Configuration& c) { c.description = "new"; }, "[info]\nDescription=new\n"},
        {"[/Info]\n  User = a\n", [](Configuration& c) { c.user = "b"; }, "[/Info]\nUser=b\n"},
        {"delayTime=5\ndelayTime=7\n", [](Configuration& c) { c.delayTime = 9; }, "delayTime=5\ndelayTime=9\n"},
        {"eyePiece=2\rdelayTime=5\r", [](Configuration& c) { c.delayTime = 9; }, "eyePiece=2\rdelayTime=9\r"},
        {"[Info]\nUser=a", [](Configuration& c) { c.description = "d"; }, "[Info]\nUser=a\nDescription=d\n"},
        {"[Info] ; texts\nUser=a\n[Sounds]\nfileName=/s/a.wav\n", [](Configuration& c) { c.description = "d"; },
         "[Info] ; texts\nUser=a\nDescription=d\n[Sounds]\nfileName=/s/a.wav\n"},
        {"; only a comment", [](Configuration& c) { c.user = "Ann"; }, "; only a comment\n[Info]\nUser=Ann\n"},
        {"[Sounds]\nfileName=/s/a.wav\n", [](Configuration& c) { c.ic = 0.5; },
         "ic=0.5\n[Sounds]\nfileName=/s/a.wav\n"},
        {"[Info]\nDescription=a\\qb\n", [](Configuration& c) { c.user = "u"; }, "[Info]\nDescription=a\\qb\nUser=u\n"},
        {"[Info]\nDescription=old\n", [](Configuration& c) { c.description = " C:\\new\t\"x\" "; },
         "[Info]\nDescription=\" C:\\\\new\\t\\\"x\\\" \"\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        WriteSettings("01 Settings.ini", c.file);
        Configuration config(1);
        Configuration changed = config;
        c.change(changed);
        c.change(config);
        config.Save();
        EXPECT_EQ(ReadSettings("01 Settings.ini"), c.saved);
        ExpectSameSettings(Configuration(1), changed);
    }
}

// Shapes a hand edit may leave, read without an assertion or a warning box (the INI reader's own
// answers to them), each setting as the file holds it: a group or key held twice (the last line
// of a key gives its value and takes a save), a group named another way, text after a header, a
// value with a quote inside quotes, a key the reader keeps from being set again.
TEST_F(ConfigurationTest, ShapesOfAHandEditAreReadQuietly)
{
    const struct
    {
        const char* file;
        const char* user;
        const char* description;
        int delayTime;
    } cases[] = {
        {"[Info]\nUser=a\n[Sounds]\nfileName=/s/a.wav\n[info]\nDescription=d\nuser=b\n", "b", "d", 60},
        {"[Info/]\nUser=a\n[/Info]\nDescription=d\n[a/../Info]\nuser=b\n[..]\ndelayTime=5\n", "b", "d", 5},
        {"[Info] texts\nUser=a\n[Info]x]\nDescription=d\n", "a", "d", 60},
        {"[Info]\nDescription=\"a\" b\nUser=\"c\"\n", "c", "\"a\" b", 60},
        {"[Info]\n!User=x\nUser=y\n!Description=z\n", "y", "", 60},
        {"[\xc3\x84]\nk=1\n[\xc3\xa4]\nK=2\n\xc3\x84=3\n\xc3\xa4=4\n[Info]\nUser=a\n", "a", "", 60},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        WriteSettings("01 Settings.ini", c.file);
        wxLogBuffer messages;
        wxLog* const previous = wxLog::SetActiveTarget(&messages);
        const Configuration config(1);
        wxLog::SetActiveTarget(previous);
        EXPECT_EQ(messages.GetBuffer(), "");
        EXPECT_EQ(config.user, wxString::FromUTF8(c.user));
        EXPECT_EQ(config.description, wxString::FromUTF8(c.description));
        EXPECT_EQ(config.delayTime, c.delayTime);
    }

    WriteSettings("01 Settings.ini", cases[0].file);
    Configuration config(1);
    config.user = "c";
    config.Save();
    EXPECT_EQ(ReadSettings("01 Settings.ini"), "[Info]\nUser=a\n[Sounds]\nfileName=/s/a.wav\n[info]\nDescription=d\n"
                                                "User=c\n");
}
