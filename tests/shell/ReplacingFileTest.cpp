// Writing beside a file and moving the new one into place: the old file must survive every failure.
#include "ReplacingFile.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class ReplacingFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = wxFileName::CreateTempFileName("replacing");
        wxRemoveFile(m_folder);
        ASSERT_TRUE(wxMkdir(m_folder));
    }
    void TearDown() override { wxFileName::Rmdir(m_folder, wxPATH_RMDIR_RECURSIVE); }

    wxString PathOf(const wxString& name) const { return m_folder + "/" + name; }
    static void WriteText(const wxString& path, const wxString& text)
    {
        wxFFile file(path, "w");
        ASSERT_TRUE(file.IsOpened()) << path;
        file.Write(text);
    }
    static wxString ReadText(const wxString& path)
    {
        wxString text;
        wxFFile(path).ReadAll(&text);
        return text;
    }
    // Entries of the folder, hidden ones included: a left-over temporary shows here.
    size_t EntryCount() const
    {
        wxArrayString entries;
        wxDir::GetAllFiles(m_folder, &entries, "", wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
        return entries.size();
    }

    wxString m_folder;
};

// The new content replaces the old in one step and keeps the old file's permissions.
TEST_F(ReplacingFileTest, CommitReplacesTheOldFileAndKeepsItsPermissions)
{
    const wxString target = PathOf("data.xml");
    WriteText(target, "old");
    ASSERT_EQ(::chmod(target.fn_str(), 0640), 0);
    {
        ReplacingFile file(target);
        ASSERT_TRUE(file.IsOk());
        EXPECT_EQ(wxFileName(file.GetTempPath()).GetPath(), m_folder);
        WriteText(file.GetTempPath(), "new");
        EXPECT_EQ(ReadText(target), "old") << "the old file must stay until the new one is complete";
        EXPECT_TRUE(file.Commit());
    }
    EXPECT_EQ(ReadText(target), "new");
    struct stat info;
    ASSERT_EQ(::stat(target.fn_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(EntryCount(), 1u);
}

// A write that fails (no commit) leaves the old file as it was and no temporary behind.
TEST_F(ReplacingFileTest, AbandonedWriteLeavesTheOldFile)
{
    const wxString target = PathOf("report.pdf");
    WriteText(target, "old");
    {
        ReplacingFile file(target);
        ASSERT_TRUE(file.IsOk());
        WriteText(file.GetTempPath(), "half");
    }
    EXPECT_EQ(ReadText(target), "old");
    EXPECT_EQ(EntryCount(), 1u);
}

// A folder that vanished: nothing can be written.
TEST_F(ReplacingFileTest, MissingFolderGivesNoTemporary)
{
    ReplacingFile file(PathOf("gone/data.xml"));
    EXPECT_FALSE(file.IsOk());
    EXPECT_FALSE(file.Commit());
}

// A folder in the way cannot be replaced by a file: the move fails and the folder stays.
TEST_F(ReplacingFileTest, FolderAtTheTargetIsNotReplaced)
{
    const wxString target = PathOf("taken.csv");
    ASSERT_TRUE(wxMkdir(target));
    WriteText(target + "/inside", "keep");
    EXPECT_EQ(ReplacingFile::CheckReplace(target), ReplaceFailure::NotReplaceable);
    {
        ReplacingFile file(target);
        ASSERT_TRUE(file.IsOk());
        WriteText(file.GetTempPath(), "new");
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(ReadText(target + "/inside"), "keep");
    EXPECT_EQ(EntryCount(), 1u); // the file inside the folder; no temporary
}

TEST_F(ReplacingFileTest, CanReplaceFilesAndFreePaths)
{
    WriteText(PathOf("present.xml"), "x");
    EXPECT_EQ(ReplacingFile::CheckReplace(PathOf("present.xml")), ReplaceFailure::None);
    EXPECT_EQ(ReplacingFile::CheckReplace(PathOf("absent.xml")), ReplaceFailure::None);
}

// The temporary was named ".<name>.<pid>-<n>.part", 15 bytes and more longer than the target, so
// any name near the folder's limit could be written but never replaced. Whatever the name's
// length and characters, the temporary is hidden, beside the target and no longer than its name
// (beyond a few bytes), and two of them never share a name.
TEST_F(ReplacingFileTest, TemporaryFitsWheneverTheNameDoes)
{
    const std::string umlauts = "\xC3\xA4\xC3\xB6\xC3\xBC"; // two bytes a character: never cut inside one
    for (const std::string& name : {std::string("a"), std::string(40, 'x') + ".xml", std::string(251, 'n') + ".pdf",
                                    std::string(1, 'c') + [&] {
                                        std::string many;
                                        while (many.size() < 240)
                                            many += umlauts;
                                        return many;
                                    }() + ".csv"})
    {
        SCOPED_TRACE(name.size());
        const wxString target = PathOf(wxString::FromUTF8(name));
        WriteText(target, "old");
        ReplacingFile first(target);
        ReplacingFile second(target);
        ASSERT_TRUE(first.IsOk());
        ASSERT_TRUE(second.IsOk());
        EXPECT_NE(first.GetTempPath(), second.GetTempPath());
        const wxFileName temp(first.GetTempPath());
        EXPECT_EQ(temp.GetPath(), m_folder);
        EXPECT_TRUE(temp.GetFullName().StartsWith("."));
        const size_t bytes = strlen(temp.GetFullName().utf8_str());
        EXPECT_LE(bytes, std::max<size_t>(name.size(), 32));
        EXPECT_FALSE(wxString::FromUTF8(temp.GetFullName().utf8_str()).empty()) << "valid UTF-8";
        WriteText(first.GetTempPath(), "new");
        EXPECT_TRUE(first.Commit());
        EXPECT_EQ(ReadText(target), "new");
        wxRemoveFile(target);
    }
    EXPECT_EQ(EntryCount(), 0u);
}

// A link (relative, through a second link, or to a file not yet there) keeps being a link: the
// file it names is written, beside itself. A loop of links gives no temporary.
TEST_F(ReplacingFileTest, LinksStayAndTheFileTheyNameIsReplaced)
{
    ASSERT_TRUE(wxMkdir(PathOf("data")));
    WriteText(PathOf("data/real.xml"), "old");
    ASSERT_EQ(::symlink("data/real.xml", PathOf("direct.xml").fn_str()), 0);
    ASSERT_EQ(::symlink(PathOf("direct.xml").fn_str(), PathOf("chained.xml").fn_str()), 0);
    ASSERT_EQ(::symlink("data/new.xml", PathOf("dangling.xml").fn_str()), 0);
    const auto isLink = [&](const char* name) {
        struct stat entry;
        return ::lstat(PathOf(name).fn_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
    };
    struct Case
    {
        const char* link;
        const char* file;
    };
    for (const Case& c : {Case{"direct.xml", "data/real.xml"}, Case{"chained.xml", "data/real.xml"},
                          Case{"dangling.xml", "data/new.xml"}})
    {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(ReplacingFile::CheckReplace(PathOf(c.link)), ReplaceFailure::None);
        ReplacingFile file(PathOf(c.link));
        ASSERT_TRUE(file.IsOk());
        EXPECT_EQ(wxFileName(file.GetTempPath()).GetPath(), PathOf("data"));
        WriteText(file.GetTempPath(), c.link);
        EXPECT_TRUE(file.Commit());
        EXPECT_TRUE(isLink(c.link));
        EXPECT_EQ(ReadText(PathOf(c.file)), c.link);
    }

    ASSERT_EQ(::symlink("loop-b", PathOf("loop-a").fn_str()), 0);
    ASSERT_EQ(::symlink("loop-a", PathOf("loop-b").fn_str()), 0);
    EXPECT_EQ(ReplacingFile::CheckReplace(PathOf("loop-a")), ReplaceFailure::LinkLoop);
    EXPECT_FALSE(ReplacingFile(PathOf("loop-a")).IsOk());
}
} // namespace
