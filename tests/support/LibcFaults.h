#pragma once
// The C library's file calls (open, read, write, fsync, close, rename) as the code under test makes them:
// recorded in order and failed on demand, for a test binary that lists LibcFaults.cpp among its
// sources (its definitions then take the place of the C library's in the whole process).
//
//     LibcFaults::Watch watch(folder, [](LibcFaults::Call& call) {
//         return call.op == LibcFaults::Op::Fsync ? EIO : 0;   // an errno fails the call
//     });
//     ... the code under test ...
//     for (const LibcFaults::Call& call : watch.Calls()) ...
#include <functional>
#include <string>
#include <vector>

namespace LibcFaults
{
enum class Op
{
    Open, // open by a path (not openat, nor the C library's own opens within fopen)
    Read,
    Write,
    Fsync,
    Close,
    Rename,
};

struct Call
{
    Op op;
    std::string path; // the file or folder called on (for a rename, where it came from)
    std::string to;   // where a rename goes
    size_t bytes = 0; // what a read or write was asked for; lower it for a short one
};

// Decides a watched call: 0 lets it through (a read or write with call.bytes lowered moves only those),
// an errno number makes it fail with that error without reaching the C library.
using Action = std::function<int(Call& call)>;

// Records the calls on entries under folder while it lives; calls on anything else pass unseen.
// Calls the action makes itself pass unseen too.
class Watch
{
public:
    explicit Watch(const std::string& folder, Action action = {});
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    std::vector<Call> Calls() const;
};
} // namespace LibcFaults
