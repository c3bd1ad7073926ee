#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

// Files the program reads at start or at a reading (the settings, the test readings) are its own
// small files; one the user has put in their place must not stall or exhaust the program before a
// line of it is read. Each is measured first, without being opened.

// Whether path names a plain file (after links) of at most maxBytes bytes: false for a missing
// file, a folder, a pipe or a device (which could block the reading for ever), and a larger file.
bool IsPlainFileWithin(const wxString& path, std::uint64_t maxBytes);

// The text cut to at most maxBytes bytes of UTF-8, at a character boundary.
wxString CutToUtf8Bytes(const wxString& text, std::size_t maxBytes);
