// Definitions of open, read, write, fsync, close and rename that take the C library's place in a test binary:
// each forwards to the library's own (found through RTLD_NEXT) unless a watch decides otherwise.
#include "LibcFaults.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace LibcFaults
{
namespace
{
// Shared by all threads and guarded by g_mutex: the folder, action and record of the live Watch. A
// newer Watch overwrites them.
std::mutex g_mutex;
bool g_watching = false;
std::string g_folder;
Action g_action;
std::vector<Call> g_calls;
// Set while a call is being decided: what the action itself calls passes unseen.
thread_local bool t_inside = false;

// RTLD_NEXT finds the next definition after this object, so the wrappers reach the C library's
// function and not themselves. Each wrapper keeps the result in a function-local static, so the
// lookup runs once.
template <typename Function>
Function Real(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// readlink does not end the text with a null, so the length it returns bounds the string. A failed
// lookup gives an empty path.
std::string PathOfFd(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

// Matches whole path components: with folder /tmp/w, both /tmp/w and /tmp/w/a count, but /tmp/wx
// does not.
bool Under(const std::string& path)
{
    return path.compare(0, g_folder.size(), g_folder) == 0 &&
           (path.size() == g_folder.size() || path[g_folder.size()] == '/');
}

// Records the call when it concerns the watched folder and returns the action's verdict.
int Decide(Call& call)
{
    // A call made by the action itself returns here, before the lock that the deciding call still
    // holds. Without this check the non-recursive mutex would deadlock.
    if (t_inside)
        return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    // A rename counts when either end lies in the folder, so moving a file in or out is seen.
    if (!g_watching || !(Under(call.path) || (call.op == Op::Rename && Under(call.to))))
        return 0;
    t_inside = true;
    const int error = g_action ? g_action(call) : 0;
    t_inside = false;
    // Recorded after the action, so the record carries what the action changed, such as a lowered
    // byte count.
    g_calls.push_back(call);
    return error;
}

// The path of a descriptor only while watching: the common case costs one flag check.
bool Watching()
{
    if (t_inside)
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_watching;
}
} // namespace

Watch::Watch(const std::string& folder, Action action)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_folder = folder;
    g_action = std::move(action);
    g_calls.clear();
    g_watching = true;
}

Watch::~Watch()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_watching = false;
    g_action = nullptr;
}

std::vector<Call> Watch::Calls() const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_calls;
}
} // namespace LibcFaults

using LibcFaults::Call;
using LibcFaults::Op;

extern "C" int open(const char* path, int flags, ...)
{
    static const auto real = LibcFaults::Real<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    // The mode argument is read only when the flags create a file. O_TMPFILE spans more than one
    // bit, so it is tested by equality with its whole mask.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
    {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned int));
        va_end(arguments);
    }
    if (LibcFaults::Watching())
    {
        // The descriptor does not exist yet, so the path is matched as given. A relative path is
        // compared as written.
        Call call{Op::Open, path, std::string(), 0};
        if (const int error = LibcFaults::Decide(call))
        {
            errno = error;
            return -1;
        }
    }
    return real(path, flags, mode);
}

extern "C" ssize_t read(int fd, void* data, size_t size)
{
    static const auto real = LibcFaults::Real<ssize_t (*)(int, void*, size_t)>("read");
    if (LibcFaults::Watching())
    {
        Call call{Op::Read, LibcFaults::PathOfFd(fd), std::string(), size};
        if (const int error = LibcFaults::Decide(call))
        {
            errno = error;
            return -1;
        }
        // The action can only lower the count. Asked for 4096 with call.bytes set to 100, the C
        // library moves at most 100. A raised value is cut back to 4096 by the min.
        size = std::min(size, call.bytes);
    }
    return real(fd, data, size);
}

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    static const auto real = LibcFaults::Real<ssize_t (*)(int, const void*, size_t)>("write");
    if (LibcFaults::Watching())
    {
        Call call{Op::Write, LibcFaults::PathOfFd(fd), std::string(), size};
        if (const int error = LibcFaults::Decide(call))
        {
            errno = error;
            return -1;
        }
        size = std::min(size, call.bytes);
    }
    return real(fd, data, size);
}

extern "C" int fsync(int fd)
{
    static const auto real = LibcFaults::Real<int (*)(int)>("fsync");
    if (LibcFaults::Watching())
    {
        Call call{Op::Fsync, LibcFaults::PathOfFd(fd), std::string(), 0};
        if (const int error = LibcFaults::Decide(call))
        {
            errno = error;
            return -1;
        }
    }
    return real(fd);
}

extern "C" int close(int fd)
{
    static const auto real = LibcFaults::Real<int (*)(int)>("close");
    if (LibcFaults::Watching())
    {
        // The path is looked up while the descriptor is still open, because its /proc link is gone
        // after the close.
        Call call{Op::Close, LibcFaults::PathOfFd(fd), std::string(), 0};
        if (const int error = LibcFaults::Decide(call))
        {
            // As the kernel does: the descriptor is gone even when close reports an error.
            real(fd);
            errno = error;
            return -1;
        }
    }
    return real(fd);
}

extern "C" int rename(const char* from, const char* to)
{
    static const auto real = LibcFaults::Real<int (*)(const char*, const char*)>("rename");
    if (LibcFaults::Watching())
    {
        Call call{Op::Rename, from, to, 0};
        if (const int error = LibcFaults::Decide(call))
        {
            errno = error;
            return -1;
        }
    }
    return real(from, to);
}
