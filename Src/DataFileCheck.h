#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The bounds a normalization data file must keep before the toolkit builds its document. Building
// the document costs far more than the file: every element becomes a node (a file of a few hundred
// megabytes takes gigabytes), freeing the nodes recurses once per level of nesting (a file of a
// hundred thousand nested elements overflows the stack), and a text or attribute value is joined
// piece by piece (a value of megabytes takes minutes). One streaming pass over the file's bytes,
// which builds nothing, tells whether the file keeps the bounds; each bound is far above anything
// the program writes and far below what would stall or break it.
class DataFileCheck
{
public:
    // What the pass found; the values are the load error codes the main window shows.
    enum Result
    {
        Accepted = 0,
        // Unreadable, or not well-formed XML before any bound was passed.
        Unusable = 1,
        TooLarge = 6,
        TooDeep = 7,
        ValueTooLong = 8,
        TooManyElements = 9,
    };

    // A saved file of four chambers of a thousand readings each is about 1 MB; a normalization
    // of fifteen readings a chamber about 20 KB.
    static constexpr std::uint64_t MaxFileSize = 4u * 1024 * 1024;
    // The file nests five levels (Normalization, Chamber, Readings, Reading, Micrometer).
    static constexpr int MaxDepth = 64;
    // In bytes of UTF-8, for every text between two tags, attribute value, name, comment and
    // processing instruction. The longest value the program writes is a description (at most 200
    // characters as typed); numbers take at most some 25.
    static constexpr std::size_t MaxValueLength = 8 * 1024;
    // Elements, counting comments, processing instructions and CDATA sections as elements too:
    // each becomes a node of the document. A saved file of four chambers of a thousand readings
    // each holds some 24,000; of fifteen readings a chamber, some 400.
    static constexpr std::size_t MaxElements = 250000;

    // Reads the file at path into bytes and checks them: its kind and size first, without reading
    // it (only a plain file is read, so a pipe cannot block), then its bytes, of which at most
    // MaxFileSize + 1 are read. The document is then built from these very bytes, so a file
    // replaced after the check cannot slip past it.
    static Result ReadFile(const wxString& path, std::string& bytes);

    // ReadFile without keeping the bytes.
    static Result CheckFile(const wxString& path);

    // Checks a file's bytes held in memory.
    static Result CheckBytes(const void* data, std::size_t size);
};
