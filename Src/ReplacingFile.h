#pragma once

#include <wx/string.h>

#include <string>

// Why a file could not be written or could not take the place of the old one.
enum class ReplaceFailure
{
    None,
    NameTooLong,       // the name is longer than its folder allows
    LinkLoop,          // the name's symbolic links lead round in a circle
    FolderUnreachable, // the folder is missing, not a folder, or was moved away during the write
    FolderNotWritable, // no new file may be made in the folder
    NotReplaceable,    // what stands at the name cannot be replaced (a folder, a locked entry)
    WriteFailed,       // writing or flushing the new file failed (a full disk, an I/O error)
};

// A failure with the system's error number of the step that failed (0 when none applies).
struct ReplaceOutcome
{
    ReplaceFailure failure = ReplaceFailure::None;
    int error = 0;
    bool Ok() const { return failure == ReplaceFailure::None; }
};

// Writes a file beside its target and moves it into place only once it is complete and on the
// disk, so that a write that fails (full disk, vanished folder) or a power cut never costs the file
// that was there before. A target that is a symbolic link keeps being one: the file it points to is
// replaced. The temporary's name is never longer than the target's (beyond a few bytes every
// folder takes), so any name that can be written can be replaced.
//
//     ReplaceOutcome outcome = ReplacingFile::WriteWhole(target, bytes);
//
// or step by step:
//
//     ReplacingFile file(target);          // makes an empty temporary in the target's folder
//     bool ok = file.Write(data, size);    // every write checked; false once one failed
//     ok = ok && file.Commit();            // replaces the target in one step
//     // the destructor removes the temporary unless it was committed; Outcome() says what failed
class ReplacingFile
{
public:
    explicit ReplacingFile(const wxString& target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Writes bytes to target through a temporary, flushes it, moves it into place and flushes the
    // folder. On any failure the target stays as it was and no temporary is left.
    static ReplaceOutcome WriteWhole(const wxString& target, const std::string& bytes);

    // Whether the temporary could be made and nothing has failed since.
    bool IsOk() const { return m_fd >= 0 && m_outcome.Ok(); }
    const wxString& GetTempPath() const { return m_tempPath; }
    const ReplaceOutcome& Outcome() const { return m_outcome; }

    // Appends size bytes to the temporary, through short writes and interruptions; false when a
    // write failed (the file is then never committed).
    bool Write(const void* data, size_t size);

    // Flushes the temporary to the disk, closes it and moves it onto the target (the file a link
    // names), replacing what is there, then flushes the folder. The new file gets the permissions
    // of the file it replaces (or the usual ones for a new file). Returns false, and leaves the
    // target as it was, when the flush, the close or the move fails.
    bool Commit();

    // Whether an existing entry at the path (or the file a link there names) can be replaced by a
    // file: None when it can, NotReplaceable when it is a folder or its folder cannot be written
    // to; a name that leads nowhere gives the cause the write would meet.
    static ReplaceFailure CheckReplace(const wxString& target);

private:
    bool Fail(ReplaceFailure failure, int error);

    std::string m_resolved;  // the target with its links followed: the file that is replaced
    wxString m_tempPath;     // empty when no temporary exists (none made, or committed)
    std::string m_tempBytes; // the temporary's path as the file system has it
    std::string m_tempName;  // the temporary's name in its folder
    int m_folderFd = -1;     // the folder of the temporary and the replaced file
    int m_fd = -1;           // the temporary, open for writing until the commit
    ReplaceOutcome m_outcome;
};
