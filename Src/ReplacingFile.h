#pragma once

#include <wx/string.h>

#include <string>

// Writes a file beside its target and moves it into place only once it is complete and on the
// disk, so that a write that fails (full disk, vanished folder) or a power cut never costs the file
// that was there before. A target that is a symbolic link keeps being one: the file it points to is
// replaced. The temporary's name is never longer than the target's (beyond a few bytes every
// folder takes), so any name that can be written can be replaced.
//
//     ReplacingFile file(target);          // makes an empty temporary in the target's folder
//     bool ok = file.IsOk() && Write(file.GetTempPath());
//     ok = ok && file.Commit();            // replaces the target in one step
//     // the destructor removes the temporary unless it was committed
class ReplacingFile
{
public:
    explicit ReplacingFile(const wxString& target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Whether the temporary could be made; false when the folder is missing or not writable.
    bool IsOk() const { return !m_tempPath.empty(); }
    const wxString& GetTempPath() const { return m_tempPath; }

    // Flushes the temporary to the disk and moves it onto the target (the file a link names),
    // replacing what is there, then flushes the folder. The new file gets the permissions of the
    // file it replaces (or the usual ones for a new file). Returns false, and leaves the target as
    // it was, when the flush or the move fails.
    bool Commit();

    // Whether an existing entry at the path (or the file a link there names) can be replaced by a
    // file: it is not a folder and its folder can be written to.
    static bool CanReplace(const wxString& target);

private:
    std::string m_resolved;  // the target with its links followed: the file that is replaced
    wxString m_tempPath;     // empty when no temporary exists (none made, or committed)
    std::string m_tempBytes; // the temporary's path as the file system has it
};
