#include "ReplacingFile.h"

#include <wx/filename.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Attempts at finding a free temporary name before giving up.
constexpr int kMaxTempAttempts = 100;
// Links followed before a chain counts as a loop (as the kernel's own limit).
constexpr int kMaxLinks = 40;
// A temporary may use this many bytes even beside a shorter name; every file system takes them.
constexpr size_t kShortName = 32;

// Tells temporaries of one process apart.
std::atomic<unsigned> g_tempCounter{0};

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with its symbolic links followed, so that the file a link names is replaced and the
// link stays; a link to nothing yet gives the path the new file will have. Empty on a loop.
std::string ResolveLinks(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop < kMaxLinks; ++hop)
    {
        struct stat entry;
        if (::lstat(current.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode))
            return current;
        std::string target(static_cast<size_t>(entry.st_size > 0 ? entry.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = ::readlink(current.c_str(), &target[0], target.size());
        if (length < 0 || static_cast<size_t>(length) >= target.size())
            return current;
        target.resize(static_cast<size_t>(length));
        current = (target.empty() || target[0] == '/') ? target : FolderOf(current) + "/" + target;
    }
    return std::string();
}

// The longest name the folder takes; the usual 255 when it does not say.
size_t NameMax(const std::string& folder)
{
    const long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return max > 0 ? static_cast<size_t>(max) : 255;
}

// The first bytes of a name, at most count, cut before a UTF-8 sequence rather than inside one.
std::string Prefix(const std::string& name, size_t count)
{
    if (count >= name.size())
        return name;
    while (count > 0 && (static_cast<unsigned char>(name[count]) & 0xC0) == 0x80)
        --count;
    return name.substr(0, count);
}

// A hidden name for a temporary beside the file called name: ".<name>.<pid>-<n>.part", or with the
// name shortened so that the temporary is no longer than the name itself (or a few bytes a folder
// always takes) and than the folder allows. A target whose name fits therefore always has a
// temporary that fits.
std::string TempName(const std::string& name, size_t nameMax, unsigned counter)
{
    const std::string unique = "." + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(counter);
    const std::string suffix = ".part";
    const size_t limit = std::min(nameMax, std::max(name.size(), kShortName));
    const size_t fixed = 1 + unique.size() + suffix.size();
    const size_t room = limit > fixed ? limit - fixed : 0;
    return "." + Prefix(name, room) + unique + suffix;
}

// What an error of making the temporary (replacing false) or of moving it onto the target
// (replacing true) means for the user.
ReplaceFailure CauseOf(int error, bool replacing)
{
    switch (error)
    {
    case ENAMETOOLONG:
        return ReplaceFailure::NameTooLong;
    case ELOOP:
        return ReplaceFailure::LinkLoop;
    case ENOENT:
    case ENOTDIR:
        return ReplaceFailure::FolderUnreachable;
    case EACCES:
    case EPERM:
    case EROFS:
        return replacing ? ReplaceFailure::NotReplaceable : ReplaceFailure::FolderNotWritable;
    case EISDIR:
    case EBUSY:
    case ENOTEMPTY:
    case EEXIST:
    case ETXTBSY:
    case EXDEV:
        return ReplaceFailure::NotReplaceable;
    default:
        return ReplaceFailure::WriteFailed;
    }
}

// The folder, held for making and removing the temporary and for flushing the folder. A folder that
// may be written but not read (mode 0300) cannot be opened for reading; it is then held by its path
// alone, which serves the first two, and the flush, a safeguard and no condition of a save, fails
// quietly.
int OpenFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
    if (fd < 0 && errno == EACCES)
        return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    return fd;
}

// Whether the name of the file at path is longer than its folder (or the system) takes.
bool NameTooLong(const std::string& path)
{
    return path.size() >= PATH_MAX || NameOf(path).size() > NameMax(FolderOf(path));
}
} // namespace

ReplacingFile::ReplacingFile(const wxString& target)
{
    const std::string resolved = ResolveLinks(std::string(target.fn_str()));
    if (resolved.empty())
    {
        Fail(ReplaceFailure::LinkLoop, ELOOP);
        return;
    }
    if (NameTooLong(resolved))
    {
        Fail(ReplaceFailure::NameTooLong, ENAMETOOLONG);
        return;
    }
    m_resolved = resolved;
    const std::string folder = FolderOf(resolved);
    // Held open so that a temporary left by a failure goes even from a folder moved meanwhile.
    m_folderFd = OpenFolder(folder);
    if (m_folderFd < 0)
    {
        Fail(CauseOf(errno, false), errno);
        return;
    }
    const size_t nameMax = NameMax(folder);
    for (int attempt = 0; attempt < kMaxTempAttempts; ++attempt)
    {
        // Hidden, and in the replaced file's own folder so that the final move is a rename on one
        // file system.
        const std::string name = TempName(NameOf(resolved), nameMax, g_tempCounter.fetch_add(1));
        const std::string path = folder + "/" + name;
        // 0666 less the umask: the permissions a new file gets anyway.
        const int fd = ::openat(m_folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            m_fd = fd;
            m_tempPath = wxString(path.c_str(), *wxConvFileName);
            m_tempBytes = path;
            m_tempName = name;
            return;
        }
        if (errno != EEXIST)
        {
            Fail(CauseOf(errno, false), errno);
            return;
        }
    }
    Fail(ReplaceFailure::FolderNotWritable, EEXIST);
}

ReplacingFile::~ReplacingFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_tempName.empty())
        ::unlinkat(m_folderFd, m_tempName.c_str(), 0);
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

bool ReplacingFile::Fail(ReplaceFailure failure, int error)
{
    // The first failure is the cause; what follows from it is not.
    if (m_outcome.Ok())
        m_outcome = ReplaceOutcome{failure, error};
    return false;
}

ReplaceOutcome ReplacingFile::WriteWhole(const wxString& target, const std::string& bytes)
{
    ReplacingFile file(target);
    if (file.Write(bytes.data(), bytes.size()))
        file.Commit();
    return file.Outcome();
}

bool ReplacingFile::Write(const void* data, size_t size)
{
    if (!IsOk())
        return false;
    const char* next = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t written = ::write(m_fd, next, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return Fail(ReplaceFailure::WriteFailed, errno);
        }
        if (written == 0)
            return Fail(ReplaceFailure::WriteFailed, ENOSPC);
        next += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool ReplacingFile::Commit()
{
    if (!IsOk())
        return false;
    struct stat old;
    if (::stat(m_resolved.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(m_fd, old.st_mode & 07777);
    // The new content reaches the disk before it takes the old file's name: a power cut after the
    // rename must not leave an empty file where the old one was. A file system may report a full
    // disk only here, or only at the close.
    if (::fsync(m_fd) != 0)
        return Fail(ReplaceFailure::WriteFailed, errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return Fail(ReplaceFailure::WriteFailed, errno);
    if (std::rename(m_tempBytes.c_str(), m_resolved.c_str()) != 0)
        return Fail(CauseOf(errno, true), errno);
    m_tempName.clear();
    m_tempBytes.clear();
    m_tempPath.clear();
    // And the rename itself; it has happened, so a folder that cannot be flushed changes nothing.
    ::fsync(m_folderFd);
    ::close(m_folderFd);
    m_folderFd = -1;
    return true;
}

ReplaceFailure ReplacingFile::CheckReplace(const wxString& target)
{
    const std::string resolved = ResolveLinks(std::string(target.fn_str()));
    if (resolved.empty())
        return ReplaceFailure::LinkLoop;
    if (NameTooLong(resolved))
        return ReplaceFailure::NameTooLong;
    struct stat entry;
    if (::lstat(resolved.c_str(), &entry) != 0)
    {
        if (errno != ENOENT)
            return CauseOf(errno, true);
        // Nothing to replace: only the folder counts.
        return ::access(FolderOf(resolved).c_str(), W_OK) == 0 ? ReplaceFailure::None : CauseOf(errno, false);
    }
    if (S_ISDIR(entry.st_mode))
        return ReplaceFailure::NotReplaceable;
    return ::access(FolderOf(resolved).c_str(), W_OK) == 0 ? ReplaceFailure::None : CauseOf(errno, true);
}
