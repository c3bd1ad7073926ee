#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

class wxXmlDocument;

// Reads a normalization data file and builds its document in one pass of the parser, refusing a
// file beyond the bounds of any normalization. The toolkit's own loader costs far more than the file in
// some shapes: every element becomes a node (a file of a few hundred megabytes takes gigabytes),
// freeing the nodes recurses once per level of nesting (a hundred thousand nested elements overflow
// the stack), a text or attribute is appended by walking its list (a value or attribute list of
// megabytes takes minutes), and a document type's default attributes and entities multiply a few
// bytes into gigabytes. This pass appends every node, attribute and piece of text in constant time,
// so building costs in proportion to the file; each bound is far above anything the program writes
// and far below what would stall or break it.
class DataFileCheck
{
public:
    // What the pass found; the values are the load error codes the main window shows.
    enum Result
    {
        Accepted = 0,
        // Unreadable, in an encoding no converter knows by the name given, not text in its
        // encoding (an undefined byte, a character cut off, a surrogate that pairs with nothing),
        // or not well-formed XML before any bound was passed.
        Unusable = 1,
        // More bytes than MaxFileSize, or more characters than MaxDecodedCharacters.
        TooLarge = 6,
        TooDeep = 7,
        ValueTooLong = 8,
        TooManyElements = 9,
        // A document type declaration with an internal subset (<!DOCTYPE a [ ... ]>): its default
        // attributes and entities multiply a file's bytes. The program never writes one; an
        // external definition alone is never fetched and is harmless.
        DocumentTypeDefinition = 10,
    };

    // A saved file of four chambers of a thousand readings each is about 1 MB; a normalization
    // of fifteen readings a chamber about 20 KB.
    static constexpr std::uint64_t MaxFileSize = 4u * 1024 * 1024;
    // The file nests five levels (Normalization, Chamber, Readings, Reading, Micrometer).
    static constexpr int MaxDepth = 64;
    // In bytes of UTF-8, for every text between two tags that is not blank only, attribute value,
    // name, comment and processing instruction. The longest value the program writes is a
    // description (at most 200 characters as typed); numbers take at most some 25. Blank text
    // (spaces, tabs, line ends) between tags is dropped, as the toolkit drops it: it takes no room
    // in the document and is bounded by the file's size alone.
    static constexpr std::size_t MaxValueLength = 8 * 1024;
    // Elements, counting comments, processing instructions and CDATA sections as elements too:
    // each becomes a node of the document. A saved file of four chambers of a thousand readings
    // each holds some 24,000; of fifteen readings a chamber, some 400.
    static constexpr std::size_t MaxElements = 250000;
    // A file in an encoding the parser does not know is decoded whole before the pass; its text
    // may hold at most as many characters as a file of UTF-8 within the size bound can, so no
    // encoding makes a file's text larger than that (TooLarge beyond).
    static constexpr std::size_t MaxDecodedCharacters = MaxFileSize;

    // Reads the file at path and builds its document: its kind and size are checked first, without
    // reading it (only a plain file is read, so a pipe cannot block), then at most MaxFileSize + 1
    // of its bytes are read and parsed (twice when they may hold more nodes than the bound: the
    // first pass only checks, so that such a file is refused before it costs any building).
    // Returns Accepted with the document built in document, or the first bound broken or fault
    // found, with document left empty.
    static Result ReadFile(const wxString& path, wxXmlDocument& document);

    // ReadFile for a file's bytes held in memory.
    static Result ReadBytes(const void* data, std::size_t size, wxXmlDocument& document);
};
