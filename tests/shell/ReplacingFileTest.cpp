// Writing beside a file and moving the new one into place: the old file must survive every failure.
#include "LibcFaults.h"
#include "ReplacingFile.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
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

namespace
{
using LibcFaults::Call;
using LibcFaults::Op;

// The calls a replacement made, as "op name" lines: the target as "target", the temporary as
// "temp", the folder as "folder".
std::vector<std::string> Steps(const std::vector<Call>& calls, const std::string& folder, const std::string& target)
{
    const auto name = [&](const std::string& path) -> std::string {
        if (path == target)
            return "target";
        if (path == folder)
            return "folder";
        return path.compare(0, folder.size() + 2, folder + "/.") == 0 ? "temp" : path;
    };
    std::vector<std::string> steps;
    for (const Call& call : calls)
    {
        switch (call.op)
        {
        case Op::Write:
            if (steps.empty() || steps.back() != "write " + name(call.path))
                steps.push_back("write " + name(call.path));
            break;
        case Op::Fsync:
            steps.push_back("fsync " + name(call.path));
            break;
        case Op::Close:
            steps.push_back("close " + name(call.path));
            break;
        case Op::Rename:
            steps.push_back("rename " + name(call.path) + " " + name(call.to));
            break;
        case Op::Open:
        case Op::Read:
            break;
        }
    }
    return steps;
}

class ReplacingFileFaultTest : public ReplacingFileTest
{
protected:
    void SetUp() override
    {
        ReplacingFileTest::SetUp();
        // The watch compares the paths the kernel gives back.
        char real[PATH_MAX];
        ASSERT_NE(::realpath(m_folder.fn_str(), real), nullptr);
        m_real = real;
        m_target = m_real + "/data.xml";
        WriteText(m_target, "old");
    }

    std::string m_real;
    std::string m_target;
};

// A power cut must find either the old file or the whole new one under the name: the new file
// reaches the disk before the rename, and the rename before the command ends (the folder flushed).
// Taking out either flush breaks this order.
TEST_F(ReplacingFileFaultTest, FileFlushedThenRenamedThenFolderFlushed)
{
    ReplaceOutcome outcome;
    LibcFaults::Watch watch(m_real);
    outcome = ReplacingFile::WriteWhole(m_target, "new content");
    ASSERT_TRUE(outcome.Ok());
    const std::vector<std::string> expected = {"write temp", "fsync temp", "close temp", "rename temp target",
                                               "fsync folder", "close folder"};
    EXPECT_EQ(Steps(watch.Calls(), m_real, m_target), expected);
    EXPECT_EQ(ReadText(m_target), "new content");
}

struct FaultCase
{
    const char* name;
    LibcFaults::Action action;
    ReplaceFailure failure; // None: the whole new file must arrive
    int error;
};

// Whatever call fails, and wherever a full disk cuts the writes short, the name holds either the
// old file or the whole new one, the result says which and why, and no temporary stays behind.
// Short writes and interrupted writes are no failure: the rest is written.
TEST_F(ReplacingFileFaultTest, EveryFailingCallKeepsTheOldFile)
{
    const std::string bytes = [] {
        std::string text;
        for (int i = 0; text.size() < 10000; ++i)
            text += "line " + std::to_string(i) + "\r\n";
        return text;
    }();
    // A disk that takes room bytes more: the write that reaches it is cut short, the next fails.
    const auto diskFullAt = [](size_t room) {
        auto written = std::make_shared<size_t>(0);
        return [room, written](Call& call) {
            if (call.op != Op::Write)
                return 0;
            if (*written >= room)
                return ENOSPC;
            call.bytes = std::min(call.bytes, room - *written);
            *written += call.bytes;
            return 0;
        };
    };
    const auto failing = [](Op op, int error) {
        return [op, error](Call& call) { return call.op == op ? error : 0; };
    };
    const auto interruptedAndShort = [] {
        auto calls = std::make_shared<int>(0);
        return [calls](Call& call) {
            if (call.op != Op::Write)
                return 0;
            call.bytes = std::min<size_t>(call.bytes, 1000);
            return ++*calls % 3 == 1 ? EINTR : 0;
        };
    };
    const FaultCase cases[] = {
        {"disk full at byte 0", diskFullAt(0), ReplaceFailure::WriteFailed, ENOSPC},
        {"disk full at byte 1", diskFullAt(1), ReplaceFailure::WriteFailed, ENOSPC},
        {"disk full at byte 4096", diskFullAt(4096), ReplaceFailure::WriteFailed, ENOSPC},
        {"disk full one byte before the end", diskFullAt(bytes.size() - 1), ReplaceFailure::WriteFailed, ENOSPC},
        {"disk full just at the end", diskFullAt(bytes.size()), ReplaceFailure::None, 0},
        {"interrupted and short writes", interruptedAndShort(), ReplaceFailure::None, 0},
        {"write error", failing(Op::Write, EIO), ReplaceFailure::WriteFailed, EIO},
        {"flush reports a full disk", failing(Op::Fsync, ENOSPC), ReplaceFailure::WriteFailed, ENOSPC},
        {"flush reports an I/O error", failing(Op::Fsync, EIO), ReplaceFailure::WriteFailed, EIO},
        {"close reports an I/O error", failing(Op::Close, EIO), ReplaceFailure::WriteFailed, EIO},
        {"the folder moved away", failing(Op::Rename, ENOENT), ReplaceFailure::FolderUnreachable, ENOENT},
        {"the old file is busy", failing(Op::Rename, EBUSY), ReplaceFailure::NotReplaceable, EBUSY},
    };
    for (const FaultCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteText(m_target, "old");
        ReplaceOutcome outcome;
        {
            LibcFaults::Watch watch(m_real, c.action);
            outcome = ReplacingFile::WriteWhole(m_target, bytes);
        }
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(ReadText(m_target), c.failure == ReplaceFailure::None ? wxString(bytes) : wxString("old"));
        EXPECT_EQ(EntryCount(), 1u) << "no temporary left behind";
    }
}

// A folder that may be written but not read (mode 0300) took saved files until the folder was
// opened for reading to flush it: then every save there failed with "No file may be created". The
// flush is a safeguard; the file arrives without it. Root reads every folder, so the save runs as
// the folder's owner.
TEST_F(ReplacingFileTest, FolderThatMayBeWrittenButNotReadTakesTheFile)
{
    const std::string folder = PathOf("drop").ToStdString();
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const bool root = ::geteuid() == 0;
    const uid_t nobody = 65534;
    if (root)
    {
        ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        if (root && (::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(2);
        const ReplaceOutcome outcome = ReplacingFile::WriteWhole(wxString(folder + "/data.xml"), "new");
        ::_exit(outcome.Ok() ? 0 : 10 + static_cast<int>(outcome.failure));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 and more: the failure's number plus 10";
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    EXPECT_EQ(ReadText(PathOf("drop/data.xml")), "new");
    wxArrayString entries;
    wxDir::GetAllFiles(PathOf("drop"), &entries, "", wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_EQ(entries.size(), 1u) << "no temporary left behind";
}

// Names that lead nowhere are told apart before anything is written.
TEST_F(ReplacingFileTest, NamesThatLeadNowhereSayWhy)
{
    ASSERT_EQ(::symlink("loop-b", PathOf("loop-a").fn_str()), 0);
    ASSERT_EQ(::symlink("loop-a", PathOf("loop-b").fn_str()), 0);
    ASSERT_EQ(::symlink("missing/data.xml", PathOf("dangling.xml").fn_str()), 0);
    struct Case
    {
        wxString name;
        ReplaceFailure failure;
    };
    const Case cases[] = {
        {wxString('n', 256), ReplaceFailure::NameTooLong},
        {"loop-a", ReplaceFailure::LinkLoop},
        {"dangling.xml", ReplaceFailure::FolderUnreachable},
        {"missing/data.xml", ReplaceFailure::FolderUnreachable},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name.Left(20));
        EXPECT_EQ(ReplacingFile::WriteWhole(PathOf(c.name), "new").failure, c.failure);
    }
    EXPECT_EQ(EntryCount(), 3u) << "the three links, nothing written";
}
} // namespace
