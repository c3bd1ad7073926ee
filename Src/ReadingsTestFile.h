#pragma once

#include <wx/string.h>

#include <cstdint>
#include <utility>
#include <vector>

// Prepared (micrometer, force) pairs from a chamber's "%02d ReadingsTest.txt", replayed one by
// one in place of measured forces. The program never writes the file.
class ReadingsTestFile
{
public:
    using Pair = std::pair<double, double>; // micrometer (µm), force (mN)

    void SetFileName(const wxString& path) { m_path = path; }
    // The largest file that is read, in bytes.
    static constexpr uint64_t MaxFileSize = 1024 * 1024;

    // Reads the file and puts the cursor on the first pair; true when a pair was read.
    bool Load();
    // The pair at the cursor, or null past the end.
    const Pair* Current() const;
    // Moves the cursor on and returns the pair there, or null past the end.
    const Pair* Next();

    // One line of the file: the pair it holds, or false for a line that is skipped.
    static bool ParseLine(const wxString& line, Pair& pair);

private:
    wxString m_path;
    uint64_t m_cursor = 0;
    std::vector<Pair> m_pairs;
};
