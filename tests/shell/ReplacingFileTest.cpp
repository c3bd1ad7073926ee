// Writing beside a file and moving the new one into place: the old file must survive every failure.
#include "ReplacingFile.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <sys/stat.h>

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
    EXPECT_FALSE(ReplacingFile::CanReplace(target));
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
    EXPECT_TRUE(ReplacingFile::CanReplace(PathOf("present.xml")));
    EXPECT_TRUE(ReplacingFile::CanReplace(PathOf("absent.xml")));
}
} // namespace
