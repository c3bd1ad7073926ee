#pragma once

#include <wx/string.h>

// Writes a file beside its target and moves it into place only once it is complete, so that a
// write that fails (full disk, vanished folder) never costs the file that was there before.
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

    // Moves the temporary onto the target, replacing what is there. The new file gets the
    // permissions of the file it replaces (or the usual ones for a new file). Returns false, and
    // leaves the target as it was, when the move fails.
    bool Commit();

    // Whether an existing entry at the path can be replaced by a file: it is not a folder and its
    // folder can be written to. A path where nothing exists counts as replaceable.
    static bool CanReplace(const wxString& target);

private:
    wxString m_target;
    wxString m_tempPath; // empty when no temporary exists (none made, or committed)
};
