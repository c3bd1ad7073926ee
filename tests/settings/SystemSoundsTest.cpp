// The sound folders walked as the alarm-sound list needs them, the playback hook, and the icon
// that the build draws beside bin/.
#include "SystemSounds.h"
#include "TempHome.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace
{
void Touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "RIFF";
}

// Counts what reaches the toolkit's log while it is the active target.
class CountingLog : public wxLog
{
public:
    int count = 0;

protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++count; }
};

// Turns each record into "name|friendlyName" keyed by its path.
std::map<std::wstring, std::wstring> ByPath(const std::vector<SystemSound>& sounds)
{
    std::map<std::wstring, std::wstring> result;
    for (const SystemSound& sound : sounds)
        result[sound.fileName] = sound.name + L"|" + sound.friendlyName;
    return result;
}

// Guards against losing hidden or nested files, listing folders as sounds, mangling names that
// have no or several extensions, de-duplicating equal names across folders, and mixing up the
// folders' order.
TEST(SystemSounds, ListsEveryFileOfEachFolderInFolderOrder)
{
    TempHome home;
    const fs::path root = home.Path();
    const fs::path system = root / "system", user = root / "user";
    Touch(system / "Ping.aiff");
    Touch(system / ".hidden");
    Touch(system / "noext");
    Touch(system / "archive.tar.gz");
    Touch(system / "Glass.aiff");
    Touch(system / "sub" / "deeper" / "Alarm10.WAV");
    fs::create_directories(system / "empty-folder");
    Touch(user / "Glass.aiff");

    const auto sounds = GetSystemSounds({(system).string(), (root / "missing").string(), user.string()});

    const std::map<std::wstring, std::wstring> expected = {
        {(system / "Ping.aiff").wstring(), L"Ping|Ping"},
        {(system / ".hidden").wstring(), L".hidden|.hidden"},
        {(system / "noext").wstring(), L"noext|noext"},
        {(system / "archive.tar.gz").wstring(), L"archive.tar|archive.tar"},
        {(system / "Glass.aiff").wstring(), L"Glass|Glass"},
        {(system / "sub" / "deeper" / "Alarm10.WAV").wstring(), L"Alarm10|Alarm10"},
        {(user / "Glass.aiff").wstring(), L"Glass|Glass"},
    };
    EXPECT_EQ(ByPath(sounds), expected);
    ASSERT_EQ(sounds.size(), expected.size());
    // The system folder's files (in listing order) before the user folder's.
    EXPECT_EQ(sounds.back().fileName, (user / "Glass.aiff").wstring());
}

// Guards against a folder that is not a readable folder breaking the list or popping up the
// toolkit's error log in the middle of building a chamber page.
TEST(SystemSounds, FoldersThatCannotBeListedGiveNothingAndSayNothing)
{
    TempHome home;
    const fs::path root = home.Path();
    Touch(root / "plain-file");
    fs::create_symlink(root / "nowhere", root / "dangling");
    Touch(root / "good" / "Tink.aiff");

    auto* log = new CountingLog;
    wxLog* previous = wxLog::SetActiveTarget(log);
    const auto sounds = GetSystemSounds(
        {(root / "missing").string(), (root / "plain-file").string(), (root / "dangling").string(),
         (root / "good").string()});
    wxLog::FlushActive();
    wxLog::SetActiveTarget(previous);
    EXPECT_EQ(log->count, 0);
    delete log;

    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].fileName, (root / "good" / "Tink.aiff").wstring());
    EXPECT_TRUE(GetSystemSounds({(root / "missing").string()}).empty());
}

// Guards against the user's folder being looked up under a literal "~" or a stale home.
TEST(SystemSounds, UserFolderIsUnderTheHomeAndListedLast)
{
    TempHome home;
    const auto folders = GetSystemSoundFolders();
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[2], wxString(home.Path() + "/.local/share/sounds"));

    const fs::path mine = fs::path(home.Path()) / ".local/share/sounds/lab/Chime.oga";
    Touch(mine);
    const auto sounds = GetSystemSounds();
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back().fileName, mine.wstring());
    EXPECT_EQ(sounds.back().friendlyName, L"Chime");
}

TEST(SystemSounds, FriendlyNameFallsBackToThePath)
{
    const SystemSound named(L"x", L"/sounds/Basso.aiff");
    EXPECT_EQ(named.friendlyName, L"Basso");
    const SystemSound folderOnly(L"", L"/sounds/");
    EXPECT_EQ(folderOnly.friendlyName, L"/sounds/");
}

// Guards against the icon path depending on the executable's extension or asserting for an
// executable at the root of the file system.
TEST(IconFileName, ResourcesFolderBesideTheExecutablesFolder)
{
    const struct
    {
        const char* executable;
        const char* icon;
    } cases[] = {
        {"/Applications/Vantrel.app/Contents/MacOS/app", "/Applications/Vantrel.app/Contents/Resources/brisol.ico"},
        {"/opt/vantrel/bin/vantrel", "/opt/vantrel/Resources/brisol.ico"},
        {"/opt/vantrel/bin/vantrel.bin", "/opt/vantrel/Resources/brisol.ico"},
        {"/vantrel", "/Resources/brisol.ico"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetIconFileName(c.executable), c.icon) << c.executable;
}

// Guards against a build that does not lay the icon out beside bin/, and against an icon file
// whose transparency mask blacks out parts of the picture once loaded.
TEST(IconFileName, BuiltIconLoadsAsAPicture)
{
    const wxString path = GetIconFileName();
    ASSERT_TRUE(wxFileName::FileExists(path)) << path;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO))
        wxImage::AddHandler(new wxICOHandler);
    wxImage icon;
    ASSERT_TRUE(icon.LoadFile(path, wxBITMAP_TYPE_ANY));
    EXPECT_EQ(icon.GetSize(), wxSize(64, 64));
    ASSERT_TRUE(icon.HasAlpha());
    EXPECT_EQ(icon.GetAlpha(0, 0), 0); // rounded corner
    int opaque = 0, black = 0;
    for (int y = 0; y < icon.GetHeight(); ++y)
    {
        for (int x = 0; x < icon.GetWidth(); ++x)
        {
            if (icon.GetAlpha(x, y) < 255)
                continue;
            ++opaque;
            if (icon.GetRed(x, y) + icon.GetGreen(x, y) + icon.GetBlue(x, y) < 60)
                ++black;
        }
    }
    EXPECT_GT(opaque, 64 * 64 * 3 / 4);
    EXPECT_EQ(black, 0);
}

// Guards against the hook missing a request, and against real playback blocking or crashing
// where there is no sound server (as here).
TEST(SoundPlayback, HookSeesRequestsAndRealPlaybackNeverWaits)
{
    std::vector<wxString> played;
    SetSoundPlayer([&](const wxString& file) { played.push_back(file); });
    PlaySoundFileAsync("/sounds/Alarm10.wav");
    PlaySoundFileAsync("");
    SetSoundPlayer(nullptr);
    EXPECT_EQ(played, (std::vector<wxString>{"/sounds/Alarm10.wav", ""}));

    const auto start = std::chrono::steady_clock::now();
    for (const char* file : {"/no/such/sound.oga", "/usr/share/sounds/freedesktop/stereo/bell.oga", ""})
        PlaySoundFileAsync(file);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(played.size(), 2u);
}
} // namespace
