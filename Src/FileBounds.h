#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Files the program reads at start or at a reading (the settings, the test readings) are its own
// small files; one the user has put in their place must not stall or exhaust the program before a
// line of it is read. Each is measured first, without being opened.

// Whether path names a plain file (after links) of at most maxBytes bytes: false for a missing
// file, a folder, a pipe or a device (which could block the reading for ever), and a larger file.
bool IsPlainFileWithin(const wxString& path, std::uint64_t maxBytes);

// What reading a file within a bound found.
struct BoundedRead
{
    enum class Outcome
    {
        Read,     // bytes holds the whole file
        Missing,  // nothing at the name (or a folder on the way is none)
        NotPlain, // a folder, a pipe, a device: not opened, or not read
        TooLarge, // more than the bound, when measured or while read
        Failed,   // the system refused: error says why
    };
    Outcome outcome = Outcome::Missing;
    int error = 0;
    std::string bytes;
};

// Reads the plain file at path whole when it holds at most maxBytes bytes. Its kind and size are
// judged before it is opened (opening a device may do something), a pipe is never waited on, and
// no more than maxBytes + 1 bytes are read whatever the file turns into meanwhile.
BoundedRead ReadPlainFile(const wxString& path, std::uint64_t maxBytes);

// The text cut to at most maxBytes bytes of UTF-8, at a character boundary.
wxString CutToUtf8Bytes(const wxString& text, std::size_t maxBytes);

// The text with every character XML cannot hold (a vertical tab pasted from a word processor,
// other control characters, a lone surrogate) as a blank: written as it is, a data file would not
// open again.
wxString XmlText(const wxString& text);

// A description or user as a data file holds it: XmlText, cut to the longest value a data file
// may hold (in bytes of UTF-8, as the file is checked when it is opened). Every road by which such
// a text enters (typing, pasting, the settings file, a data file) and the writer measure it so,
// and every file the program saves opens again.
wxString DataFileText(const wxString& text);
