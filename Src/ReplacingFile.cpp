#include "ReplacingFile.h"

#include <wx/filename.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Attempts at finding a free temporary name before giving up.
constexpr int kMaxTempAttempts = 100;

// Tells temporaries of one process apart.
std::atomic<unsigned> g_tempCounter{0};
} // namespace

ReplacingFile::ReplacingFile(const wxString& target) : m_target(target)
{
    const wxFileName name(target);
    for (int attempt = 0; attempt < kMaxTempAttempts; ++attempt)
    {
        // Hidden, and in the target's own folder so that the final move is a rename on one
        // file system.
        wxFileName temp(name);
        temp.SetFullName(wxString::Format(".%s.%ld-%u.part", name.GetFullName(), static_cast<long>(getpid()),
                                          g_tempCounter.fetch_add(1)));
        const wxString path = temp.GetFullPath();
        // 0666 less the umask: the permissions a new file gets anyway.
        const int fd = ::open(path.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            ::close(fd);
            m_tempPath = path;
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

ReplacingFile::~ReplacingFile()
{
    if (!m_tempPath.empty())
        ::unlink(m_tempPath.fn_str());
}

bool ReplacingFile::Commit()
{
    if (m_tempPath.empty())
        return false;
    struct stat old;
    if (::stat(m_target.fn_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::chmod(m_tempPath.fn_str(), old.st_mode & 07777);
    if (std::rename(m_tempPath.fn_str(), m_target.fn_str()) != 0)
        return false;
    m_tempPath.clear();
    return true;
}

bool ReplacingFile::CanReplace(const wxString& target)
{
    struct stat entry;
    if (::lstat(target.fn_str(), &entry) != 0)
        return errno == ENOENT;
    if (S_ISDIR(entry.st_mode))
        return false;
    const wxString folder = wxFileName(target).GetPath();
    return ::access((folder.empty() ? wxString(".") : folder).fn_str(), W_OK) == 0;
}
