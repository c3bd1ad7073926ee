#pragma once

#include <cstddef>
#include <string>

// How the bytes of a data file are read as text: the encoding is found from a byte-order mark, the
// width of the first character or the XML declaration, and a text in an encoding the XML parser
// does not know itself is decoded whole into UTF-8 by the C library's converter. Every character
// reads as the file holds it, or the file is refused: nothing is guessed, and nothing that is no
// character (an unpaired surrogate, a value beyond Unicode) is let through.
class FileEncoding
{
public:
    enum Result
    {
        // The bytes to parse are Bytes() and Size(), in ParserEncoding().
        Readable,
        // An encoding no converter knows under the name given, bytes that are no text in their
        // encoding (an undefined byte, a character cut off, a surrogate that pairs with nothing), or
        // a declaration that does not read as itself in the encoding found.
        NotText,
        // A decoded text of more characters than the bound given.
        TooManyCharacters,
    };

    // maxDeclaration: the most bytes an XML declaration is looked for in; maxCharacters: the most
    // characters a text decoded whole may hold.
    FileEncoding(std::size_t maxDeclaration, std::size_t maxCharacters);

    // Finds how the size bytes at data are read and decodes them where the parser does not know
    // their encoding. The bytes must outlive this object: Bytes() may point into them.
    Result Read(const char* data, std::size_t size);

    // The bytes for the parser, past any byte-order mark, after Read gave Readable.
    const char* Bytes() const { return m_bytes; }
    std::size_t Size() const { return m_size; }
    // The encoding the parser reads Bytes() in, one it knows itself: UTF-8, UTF-16LE, UTF-16BE,
    // ISO-8859-1 or US-ASCII.
    const std::string& ParserEncoding() const { return m_parserEncoding; }

private:
    const std::size_t m_maxDeclaration;
    const std::size_t m_maxCharacters;
    std::string m_decoded;
    const char* m_bytes = nullptr;
    std::size_t m_size = 0;
    std::string m_parserEncoding;
};
