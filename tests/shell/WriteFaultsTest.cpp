// File > Save and the exports when the disk, the folder or the C library lets them down: a real
// full disk at every point it can fill, and failures injected into the C library's file calls.
// The name keeps either the old file or the whole new one, and the message says what happened.
#include "LibcFaults.h"
#include "ModalTesting.h"
#include "ShellFixture.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace
{
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new ShellEnvironment);

const char* const kCannotDelete =
    "The export file could not be deleted. Please delete it manually or try a different filename";
const char* const kExportFailed = "Export failed with error code 1";
const char* const kSaveFailedStart = "The normalization data could not be saved to ";
const char* const kDiskFull =
    "The file could not be written completely: the disk is full. Any file of that name is unchanged.";

std::string ReadBytes(const wxString& path)
{
    std::ifstream in(path.fn_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const wxString& path, const std::string& bytes)
{
    std::ofstream out(path.fn_str(), std::ios::binary);
    out << bytes;
}

bool Succeeds(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Entries of a folder, hidden ones included: a temporary left behind shows here.
size_t EntriesIn(const wxString& folder)
{
    wxArrayString entries;
    wxDir::GetAllFiles(folder, &entries, "", wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
    return entries.size();
}

// A small RAM disk (tmpfs) at a folder for as long as it lives; mounting needs root.
class RamDisk
{
public:
    explicit RamDisk(const wxString& folder) : m_folder(folder)
    {
        wxMkdir(folder);
        m_mounted = ::mount("tmpfs", folder.fn_str(), "tmpfs", 0, "size=256k") == 0;
        m_error = errno;
    }
    ~RamDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.fn_str(), MNT_DETACH);
        wxRmdir(m_folder);
    }
    bool Mounted() const { return m_mounted; }
    int Error() const { return m_error; }

    // Fills the disk with a file of its own but for pages free pages.
    bool LeaveFree(size_t pages)
    {
        const wxString filler = m_folder + "/filler";
        const int fd = ::open(filler.fn_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        const std::string block(PageSize(), 'f');
        off_t size = 0;
        while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size()))
            size += static_cast<off_t>(block.size());
        const off_t kept = size - static_cast<off_t>(pages * PageSize());
        const bool ok = kept >= 0 && ::ftruncate(fd, kept) == 0;
        ::close(fd);
        return ok && FreePages() == pages;
    }
    size_t FreePages() const
    {
        struct statvfs disk;
        return ::statvfs(m_folder.fn_str(), &disk) == 0 ? disk.f_bavail * disk.f_frsize / PageSize() : 0;
    }
    static size_t PageSize() { return static_cast<size_t>(::sysconf(_SC_PAGESIZE)); }

private:
    wxString m_folder;
    bool m_mounted = false;
    int m_error = 0;
};

class WriteFaultsTest : public FolderFrameTest
{
protected:
    void SetUp() override
    {
        FolderFrameTest::SetUp();
        for (size_t i = 0; i < 4; ++i)
        {
            FillPage(i);
            Page(i)->SetModified(true);
        }
        Notebook()->SetSelection(0);
    }
};

struct DiskCommand
{
    int id;
    const char* name;
};

// A disk that fills up while the table is written must not leave an empty table behind "Exported",
// nor a report cut short in its last block in the old one's place. On a real full disk, for every
// number of free pages up to those the new file needs: with room, the whole new file and success;
// without, the old file byte for byte, no temporary, and a message that says the disk is full.
TEST_F(WriteFaultsTest, FullDiskKeepsTheOldFileOrWritesTheWholeNewOne)
{
    const DiskCommand commands[] = {{ID_EXPORT_CSV, "table.csv"}, {ID_EXPORT_PDF, "report.pdf"}, {ID_SAVE, "data.xml"}};
    const std::string old(1000, 'o');
    for (const DiskCommand& command : commands)
    {
        SCOPED_TRACE(command.name);
        // The new file as the command writes it where there is room.
        const wxString roomy = PathOf(command.name);
        if (command.id == ID_SAVE)
        {
            wxTEST_DIALOG(Command(command.id), ExpectFile(roomy));
        }
        else
        {
            wxTEST_DIALOG(Command(command.id), ExpectFile(roomy), ExpectMessage(wxOK));
        }
        const std::string expected = ReadBytes(roomy);
        ASSERT_FALSE(expected.empty());
        const size_t needed = (expected.size() + RamDisk::PageSize() - 1) / RamDisk::PageSize();

        // An export always ends with a message, and a report's size varies by a few bytes with its
        // time: it is judged by its message, and must fail with no room and succeed with more
        // than it needs. The data file's size does not vary.
        const bool exports = command.id != ID_SAVE;
        for (size_t free = 0; free <= needed + 1; ++free)
        {
            SCOPED_TRACE(testing::Message() << free << " free pages of " << needed << " needed");
            RamDisk disk(PathOf("disk"));
            if (!disk.Mounted())
                GTEST_SKIP() << "a RAM disk cannot be mounted here (" << std::strerror(disk.Error())
                             << "); the full disk needs root outside a container";
            const wxString path = PathOf("disk/") + command.name;
            WriteBytes(path, old);
            ASSERT_TRUE(disk.LeaveFree(free)) << disk.FreePages();
            for (size_t i = 0; i < 4; ++i)
                Page(i)->SetModified(true);

            MessageSeen seen;
            if (!exports && free >= needed)
            {
                wxTEST_DIALOG(Command(command.id), ExpectFile(path), ExpectMessage(wxYES));
            }
            else
            {
                wxTEST_DIALOG(Command(command.id), ExpectFile(path), ExpectMessage(wxYES),
                              ExpectMessage(wxOK, &seen));
            }
            const bool room = exports ? seen.message.StartsWith("Exported") : free >= needed;
            EXPECT_FALSE(free == 0 && room) << "written with no room at all";
            EXPECT_TRUE(free <= needed || room) << "not written with room to spare";
            const std::string written = ReadBytes(path);
            if (room)
            {
                if (command.id == ID_EXPORT_CSV)
                {
                    EXPECT_EQ(seen.message, "Exported normalization data to " + path);
                    EXPECT_EQ(written, expected);
                }
                else if (command.id == ID_EXPORT_PDF)
                {
                    // The report holds the time of its export: its compressed size may differ a little.
                    EXPECT_EQ(seen.message, "Exported normalization data to " + path);
                    EXPECT_TRUE(Succeeds("qpdf --check '" + path.ToStdString() + "'"));
                    EXPECT_EQ(written.substr(written.size() - 6), "%%EOF\n");
                }
                else
                {
                    EXPECT_EQ(written.size(), expected.size());
                    EXPECT_TRUE(Succeeds("xmllint --noout '" + path.ToStdString() + "'"));
                    EXPECT_FALSE(Page(0)->IsModified());
                }
            }
            else
            {
                EXPECT_EQ(written, old) << "the old file must stay whole";
                if (command.id == ID_SAVE)
                {
                    EXPECT_TRUE(seen.message.StartsWith(kSaveFailedStart)) << seen.message;
                    EXPECT_TRUE(Page(0)->IsModified());
                }
                else
                {
                    EXPECT_EQ(seen.message, kExportFailed);
                }
                EXPECT_EQ(seen.extended, kDiskFull);
            }
            EXPECT_EQ(EntriesIn(PathOf("disk")), 2u) << "the file and the filler; no temporary";
        }
    }
}

struct MessageCase
{
    const char* name;
    int command;
    // Makes what the case needs in the folder and returns the path to choose.
    std::function<wxString(const wxString& folder)> prepare;
    bool exists; // the overwrite question comes first
    LibcFaults::Action fault;
    const char* reason;
};

// The message "could not be deleted" is kept for a file that cannot be replaced, and never shown
// where nothing had to be deleted or deleting was not the problem; every other failure says what
// went wrong, beneath the command's own words.
TEST_F(WriteFaultsTest, FailuresSayWhatCouldNotBeDone)
{
    const auto longName = [](size_t length) {
        return [length](const wxString& folder) { return folder + "/" + wxString('n', length); };
    };
    const auto link = [](const char* to) {
        return [to](const wxString& folder) {
            EXPECT_EQ(::symlink(to, (folder + "/link.xml").fn_str()), 0);
            return folder + "/link.xml";
        };
    };
    const auto inFolder = [](const char* name) {
        return [name](const wxString& folder) {
            wxMkdir(folder + "/moving");
            return folder + "/moving/" + name;
        };
    };
    // Moves the folder away while the new file is being flushed.
    const LibcFaults::Action moveFolder = [](LibcFaults::Call& call) {
        if (call.op == LibcFaults::Op::Fsync && call.path.find("/moving/") != std::string::npos)
        {
            const std::string folder = call.path.substr(0, call.path.rfind('/'));
            ::rename(folder.c_str(), (folder.substr(0, folder.rfind('/')) + "/moved").c_str());
        }
        return 0;
    };
    const auto failing = [](LibcFaults::Op op, int error) {
        return [op, error](LibcFaults::Call& call) { return call.op == op ? error : 0; };
    };
    const char* const tooLong = "The file name is longer than the folder allows. Please choose a shorter name.";
    const char* const unreachable = "The folder of the file cannot be reached: it does not exist, is not a folder, "
                                    "or was moved away while the file was written.";
    const MessageCase cases[] = {
        {"a bare name of 252 bytes, 256 with .xml", ID_SAVE, longName(252), false, {}, tooLong},
        {"a bare name of 255 bytes, 259 with .xml", ID_SAVE, longName(255), false, {}, tooLong},
        {"a bare name of 253 bytes, 257 with .csv", ID_EXPORT_CSV, longName(253), false, {}, tooLong},
        {"a loop of links", ID_SAVE, link("link.xml"), true, {},
         "The file name is a symbolic link that leads round in a circle to itself."},
        {"a link into a missing folder", ID_SAVE, link("missing/data.xml"), true, {}, unreachable},
        {"a link into a missing folder, PDF", ID_EXPORT_PDF, link("missing/report.pdf"), true, {}, unreachable},
        {"the folder moved during the save", ID_SAVE, inFolder("data.xml"), false, moveFolder, unreachable},
        {"the folder moved during the export", ID_EXPORT_PDF, inFolder("report.pdf"), false, moveFolder,
         unreachable},
        {"a flush that fails", ID_SAVE, inFolder("data.xml"), false, failing(LibcFaults::Op::Fsync, EIO),
         "The file could not be written completely to the disk (Input/output error). Any file of that name is "
         "unchanged."},
        {"a close that reports a full disk", ID_EXPORT_CSV, inFolder("table.csv"), false,
         failing(LibcFaults::Op::Close, ENOSPC), kDiskFull},
    };
    char real[PATH_MAX];
    ASSERT_NE(::realpath(folder.fn_str(), real), nullptr);
    for (const MessageCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxString cases = PathOf("case");
        ASSERT_TRUE(wxMkdir(cases));
        const wxString path = c.prepare(cases);
        const size_t before = EntriesIn(cases);
        for (size_t i = 0; i < 4; ++i)
            Page(i)->SetModified(true);
        MessageSeen seen;
        {
            LibcFaults::Watch watch(real, c.fault);
            if (c.exists)
            {
                wxTEST_DIALOG(Command(c.command), ExpectFile(path), ExpectMessage(wxYES), ExpectMessage(wxOK, &seen));
            }
            else
            {
                wxTEST_DIALOG(Command(c.command), ExpectFile(path), ExpectMessage(wxOK, &seen));
            }
        }
        EXPECT_NE(seen.message, kCannotDelete);
        if (c.command == ID_SAVE)
        {
            EXPECT_TRUE(seen.message.StartsWith(kSaveFailedStart)) << seen.message;
            EXPECT_TRUE(Page(0)->IsModified());
        }
        else
        {
            EXPECT_EQ(seen.message, kExportFailed);
        }
        EXPECT_EQ(seen.extended, c.reason);
        EXPECT_EQ(EntriesIn(cases), before) << "nothing written, no temporary left (also in a folder moved away)";
        wxFileName::Rmdir(cases, wxPATH_RMDIR_RECURSIVE);
    }
}
} // namespace
