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

// Flushes what was written to the entry at path (a file or a folder) to the disk.
bool SyncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}
} // namespace

ReplacingFile::ReplacingFile(const wxString& target)
{
    const std::string resolved = ResolveLinks(std::string(target.fn_str()));
    if (resolved.empty())
        return;
    m_resolved = resolved;
    const std::string folder = FolderOf(resolved);
    const size_t nameMax = NameMax(folder);
    for (int attempt = 0; attempt < kMaxTempAttempts; ++attempt)
    {
        // Hidden, and in the replaced file's own folder so that the final move is a rename on one
        // file system.
        const std::string path = folder + "/" + TempName(NameOf(resolved), nameMax, g_tempCounter.fetch_add(1));
        // 0666 less the umask: the permissions a new file gets anyway.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            ::close(fd);
            m_tempPath = wxString(path.c_str(), *wxConvFileName);
            m_tempBytes = path;
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

ReplacingFile::~ReplacingFile()
{
    if (!m_tempBytes.empty())
        ::unlink(m_tempBytes.c_str());
}

bool ReplacingFile::Commit()
{
    if (m_tempBytes.empty())
        return false;
    struct stat old;
    if (::stat(m_resolved.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::chmod(m_tempBytes.c_str(), old.st_mode & 07777);
    // The new content reaches the disk before it takes the old file's name: a power cut after the
    // rename must not leave an empty file where the old one was.
    if (!SyncPath(m_tempBytes, O_RDONLY))
        return false;
    if (std::rename(m_tempBytes.c_str(), m_resolved.c_str()) != 0)
        return false;
    m_tempBytes.clear();
    m_tempPath.clear();
    // And the rename itself; it has happened, so a folder that cannot be flushed changes nothing.
    SyncPath(FolderOf(m_resolved), O_RDONLY | O_DIRECTORY);
    return true;
}

bool ReplacingFile::CanReplace(const wxString& target)
{
    const std::string resolved = ResolveLinks(std::string(target.fn_str()));
    if (resolved.empty())
        return false;
    struct stat entry;
    if (::lstat(resolved.c_str(), &entry) != 0)
    {
        if (errno != ENOENT)
            return false;
    }
    else if (S_ISDIR(entry.st_mode))
    {
        return false;
    }
    return ::access(FolderOf(resolved).c_str(), W_OK) == 0;
}
