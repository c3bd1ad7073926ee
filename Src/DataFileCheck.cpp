#include "DataFileCheck.h"

#include "FileBounds.h"

#include <wx/strconv.h>
#include <wx/xml/xml.h>

#include <expat.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// How the bytes of a file are read: the encoding the parser reads them in, or the text decoded
// from them, and the bytes of a byte-order mark before them.
struct Reading
{
    enum Kind
    {
        // Read by the parser in the encoding named, which it knows itself.
        Parsed,
        // Decoded whole into UTF-8 by the toolkit's converter for the encoding named, then parsed.
        Decoded,
        // Refused with the result given.
        Refused,
    };
    Kind kind = Parsed;
    std::string encoding = "UTF-8";
    std::size_t mark = 0;
    // Whether the XML declaration named the encoding: the text decoded must then start with that
    // declaration.
    bool declared = false;
};

bool StartsWith(const char* data, std::size_t size, const char* prefix, std::size_t length)
{
    return size >= length && std::memcmp(data, prefix, length) == 0;
}

// The character of an EBCDIC byte among those an XML declaration is written with (letters,
// digits, blanks, line ends and the declaration's punctuation, which every EBCDIC code page puts
// at the same bytes); 0 for any other byte.
char FromEbcdic(unsigned char byte)
{
    static const struct
    {
        unsigned char first;
        const char* characters;
    } runs[] = {
        {0x81, "abcdefghi"}, {0x91, "jklmnopqr"}, {0xA2, "stuvwxyz"},  {0xC1, "ABCDEFGHI"},
        {0xD1, "JKLMNOPQR"}, {0xE2, "STUVWXYZ"},  {0xF0, "0123456789"}, {0x4B, "."},
        {0x4C, "<"},         {0x6F, "?"},         {0x6E, ">"},          {0x7E, "="},
        {0x7F, "\""},        {0x7D, "'"},         {0x60, "-"},          {0x6D, "_"},
        {0x7A, ":"},         {0x40, " "},         {0x05, "\t"},         {0x0D, "\r"},
        {0x25, "\n"},
    };
    for (const auto& run : runs)
    {
        const std::size_t length = std::strlen(run.characters);
        if (byte >= run.first && byte < run.first + length)
            return run.characters[byte - run.first];
    }
    return 0;
}

// An ASCII letter, whatever the locale.
bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether the text is an encoding's name as XML writes it: a letter, then letters, digits, '.',
// '_' and '-'.
bool IsEncodingName(const std::string& text)
{
    if (text.empty() || !IsLetter(text[0]))
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return IsLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    });
}

// The value of the encoding in the XML declaration that head starts with (its characters, one a
// byte); empty when head starts with no declaration, the declaration names no encoding, or it is
// not well-formed (the parser then finds the fault itself).
std::string DeclaredEncoding(const std::string& head)
{
    if (head.compare(0, 5, "<?xml") != 0 || head.size() < 6 || !IsSpace(head[5]))
        return "";
    std::size_t at = 5;
    const auto skipSpace = [&head, &at] {
        const std::size_t from = at;
        while (at < head.size() && IsSpace(head[at]))
            ++at;
        return at > from;
    };
    while (true)
    {
        const bool spaced = skipSpace();
        if (head.compare(at, 2, "?>") == 0 || !spaced)
            return "";
        const std::size_t nameStart = at;
        while (at < head.size() && IsLetter(head[at]))
            ++at;
        const std::string name = head.substr(nameStart, at - nameStart);
        skipSpace();
        if (at >= head.size() || head[at] != '=')
            return "";
        ++at;
        skipSpace();
        if (at >= head.size() || (head[at] != '"' && head[at] != '\''))
            return "";
        const std::size_t close = head.find(head[at], at + 1);
        if (close == std::string::npos)
            return "";
        if (name == "encoding")
        {
            const std::string value = head.substr(at + 1, close - at - 1);
            return IsEncodingName(value) ? value : "";
        }
        at = close + 1;
    }
}

// How to read the bytes: a byte-order mark decides the encoding; without one, a first character
// of two or four bytes (UTF-16, UTF-32) does; otherwise the XML declaration names it (UTF-8 when
// it names none), read from at most as many bytes as a declaration may take.
Reading ReadingOf(const char* data, std::size_t size)
{
    const auto read = [](Reading::Kind kind, const std::string& encoding, std::size_t mark) {
        Reading reading;
        reading.kind = kind;
        reading.encoding = encoding;
        reading.mark = mark;
        return reading;
    };
    // Byte-order marks, then the first character '<' in four bytes.
    static const struct
    {
        const char* bytes;
        std::size_t length;
        Reading::Kind kind;
        const char* encoding;
        std::size_t mark;
    } starts[] = {
        {"\xEF\xBB\xBF", 3, Reading::Parsed, "UTF-8", 3},     {"\xFF\xFE\0\0", 4, Reading::Decoded, "UTF-32LE", 4},
        {"\0\0\xFE\xFF", 4, Reading::Decoded, "UTF-32BE", 4}, {"\xFF\xFE", 2, Reading::Parsed, "UTF-16LE", 2},
        {"\xFE\xFF", 2, Reading::Parsed, "UTF-16BE", 2},       {"<\0\0\0", 4, Reading::Decoded, "UTF-32LE", 0},
        {"\0\0\0<", 4, Reading::Decoded, "UTF-32BE", 0},
    };
    for (const auto& start : starts)
    {
        if (StartsWith(data, size, start.bytes, start.length))
            return read(start.kind, start.encoding, start.mark);
    }
    // A first character of two bytes.
    if (size >= 2 && (data[0] == 0 || data[1] == 0))
        return read(Reading::Parsed, data[0] == 0 ? "UTF-16BE" : "UTF-16LE", 0);

    // The declaration is reported as one value: a longer one is refused by the pass, whatever it
    // names.
    const std::size_t length = std::min(size, DataFileCheck::MaxValueLength);
    std::string head(data, length);
    const bool ebcdic = StartsWith(data, size, "\x4C\x6F\xA7\x94", 4);
    if (ebcdic)
    {
        for (char& c : head)
            c = FromEbcdic(static_cast<unsigned char>(c));
    }
    const std::string declared = DeclaredEncoding(head);
    if (declared.empty())
    {
        if (!ebcdic)
            return read(Reading::Parsed, "UTF-8", 0);
        return read(Reading::Refused, "", 0);
    }
    // The encodings of one byte a character that the parser knows under these names.
    for (const char* known : {"UTF-8", "ISO-8859-1", "US-ASCII"})
    {
        if (wxString(declared).IsSameAs(known, false))
            return read(Reading::Parsed, known, 0);
    }
    Reading reading = read(Reading::Decoded, declared, 0);
    reading.declared = true;
    return reading;
}

// Appends the character as UTF-8; false for a value that is no character.
bool AppendUtf8(std::string& text, std::uint32_t c)
{
    if (c < 0x80)
        text += static_cast<char>(c);
    else if (c < 0x800)
    {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        if (c >= 0xD800 && c < 0xE000)
            return false;
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x110000)
    {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
        return false;
    return true;
}

// The bytes decoded whole by the toolkit's converter for the encoding, as UTF-8 in text: Accepted,
// Unusable when the toolkit knows no such encoding or the bytes are not text in it (an undefined
// byte, a character cut off), TooLarge when they hold more characters than the bound.
DataFileCheck::Result Decode(const std::string& encoding, const char* data, std::size_t size, std::string& text)
{
    const wxCSConv converter(wxString::FromUTF8(encoding));
    if (!converter.IsOk())
        return DataFileCheck::Unusable;
    // The length is given, so the converter looks for no terminating NUL. Nearly every encoding
    // takes at least a byte a character: the text is decoded at once into room for as many
    // characters as bytes, and counted first only where that is not enough room.
    std::vector<wchar_t> characters(std::min(size, DataFileCheck::MaxDecodedCharacters));
    std::size_t count = size == 0 ? 0 : converter.ToWChar(characters.data(), characters.size(), data, size);
    if (count == wxCONV_FAILED)
    {
        count = converter.ToWChar(nullptr, 0, data, size);
        if (count == wxCONV_FAILED)
            return DataFileCheck::Unusable;
        if (count > DataFileCheck::MaxDecodedCharacters)
            return DataFileCheck::TooLarge;
        characters.resize(count);
        if (converter.ToWChar(characters.data(), count, data, size) != count)
            return DataFileCheck::Unusable;
    }
    characters.resize(count);
    text.clear();
    text.reserve(count + count / 2);
    for (const wchar_t c : characters)
    {
        if (!AppendUtf8(text, static_cast<std::uint32_t>(c)))
            return DataFileCheck::Unusable;
    }
    return DataFileCheck::Accepted;
}

// Whether the UTF-8 bytes are blanks only, as the toolkit judges text it drops.
bool IsBlank(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
    {
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n')
            return false;
    }
    return true;
}

// One pass of the parser over a file's bytes in the encoding given, whatever the file declares,
// set up as the toolkit sets up its own (references to entities left unexpanded), checking the
// bounds and building the document node by node. Every node is appended after the last child of
// its parent, every attribute list is linked from the parser's array last attribute first, and a
// text reported in pieces is joined in one buffer: nothing walks a list.
class Pass
{
public:
    // A pass that does not build only checks: it counts and measures what it would build.
    Pass(bool build, const std::string& encoding)
        : m_build(build), m_parser(XML_ParserCreate(encoding.c_str()), XML_ParserFree),
          m_document(new wxXmlNode(wxXML_DOCUMENT_NODE, wxEmptyString))
    {
        XML_Parser parser = m_parser.get();
        if (parser == nullptr)
            return;
        m_open.push_back({m_document.get(), nullptr});
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Pass::OnStart, &Pass::OnEnd);
        XML_SetCharacterDataHandler(parser, &Pass::OnText);
        XML_SetCommentHandler(parser, &Pass::OnComment);
        XML_SetProcessingInstructionHandler(parser, &Pass::OnInstruction);
        XML_SetCdataSectionHandler(parser, &Pass::OnCdataStart, &Pass::OnCdataEnd);
        XML_SetStartDoctypeDeclHandler(parser, &Pass::OnDocumentType);
        // A default handler keeps references to entities in the text unexpanded, as the toolkit's
        // parser has them.
        XML_SetDefaultHandler(parser, &Pass::OnOther);
    }

    bool IsOk() const { return m_parser != nullptr; }

    // Parses all the bytes at once; a pass stopped at a bound keeps that bound as its result.
    void ParseAll(const char* data, std::size_t size)
    {
        const XML_Status status = XML_Parse(m_parser.get(), data, static_cast<int>(size), XML_TRUE);
        if (status != XML_STATUS_ERROR)
            m_result = DataFileCheck::Accepted;
        else if (!m_stopped)
            m_result = DataFileCheck::Unusable;
    }

    DataFileCheck::Result Result() const { return m_result; }

    // The document node with everything built below it.
    wxXmlNode* TakeDocument() { return m_document.release(); }

private:
    // An element open in the document with the last node appended to it.
    struct Open
    {
        wxXmlNode* node;
        wxXmlNode* last;
    };

    // Ends the pass with result.
    void Stop(DataFileCheck::Result result)
    {
        if (m_stopped)
            return;
        m_stopped = true;
        m_result = result;
        XML_StopParser(m_parser.get(), XML_FALSE);
    }

    // Counts one more node of the document; false when that is one too many.
    bool Counts()
    {
        if (++m_elements <= DataFileCheck::MaxElements)
            return true;
        Stop(DataFileCheck::TooManyElements);
        return false;
    }

    bool Fits(std::size_t length)
    {
        if (length <= DataFileCheck::MaxValueLength)
            return true;
        Stop(DataFileCheck::ValueTooLong);
        return false;
    }

    int Line() const { return static_cast<int>(XML_GetCurrentLineNumber(m_parser.get())); }

    // Appends node as the last child of the innermost open element.
    void Append(wxXmlNode* node)
    {
        Open& open = m_open.back();
        open.node->InsertChildAfter(node, open.last);
        open.last = node;
    }

    // A text ends at any markup but an unexpanded reference. Blank text is dropped.
    void EndText()
    {
        if (!m_textBlank && m_build)
            Append(new wxXmlNode(wxXML_TEXT_NODE, "text", wxString::FromUTF8(m_text), m_textLine));
        m_text.clear();
        m_textBlank = true;
    }

    static Pass& Of(void* data) { return *static_cast<Pass*>(data); }

    static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        Pass& pass = Of(data);
        if (pass.m_stopped)
            return;
        pass.EndText();
        // The document node is open below the root.
        if (pass.m_open.size() > static_cast<std::size_t>(DataFileCheck::MaxDepth))
        {
            pass.Stop(DataFileCheck::TooDeep);
            return;
        }
        if (!pass.Counts() || !pass.Fits(std::strlen(name)))
            return;
        std::size_t count = 0;
        for (; attributes[count] != nullptr; ++count)
        {
            if (!pass.Fits(std::strlen(attributes[count])))
                return;
        }
        if (!pass.m_build)
        {
            pass.m_open.push_back({nullptr, nullptr});
            return;
        }
        wxXmlAttribute* first = nullptr;
        for (std::size_t i = count; i >= 2; i -= 2)
            first = new wxXmlAttribute(wxString::FromUTF8(attributes[i - 2]), wxString::FromUTF8(attributes[i - 1]),
                                       first);
        auto* element = new wxXmlNode(nullptr, wxXML_ELEMENT_NODE, wxString::FromUTF8(name), wxEmptyString, first,
                                      nullptr, pass.Line());
        pass.Append(element);
        pass.m_open.push_back({element, nullptr});
    }

    static void XMLCALL OnEnd(void* data, const XML_Char*)
    {
        Pass& pass = Of(data);
        if (pass.m_stopped)
            return;
        pass.EndText();
        pass.m_open.pop_back();
    }

    // The parser reports a text in pieces (at every line end, reference and chunk boundary); the
    // bound holds for the whole text unless it is blank.
    static void XMLCALL OnText(void* data, const XML_Char* text, int length)
    {
        Pass& pass = Of(data);
        if (pass.m_stopped)
            return;
        const auto size = static_cast<std::size_t>(length);
        if (pass.m_text.empty())
            pass.m_textLine = pass.Line();
        pass.m_text.append(text, size);
        if (pass.m_textBlank)
            pass.m_textBlank = !pass.m_inCdata && IsBlank(text, size);
        if (!pass.m_textBlank)
            pass.Fits(pass.m_text.size());
    }

    static void XMLCALL OnComment(void* data, const XML_Char* text)
    {
        Pass& pass = Of(data);
        if (pass.m_stopped)
            return;
        pass.EndText();
        if (pass.Counts() && pass.Fits(std::strlen(text)) && pass.m_build)
            pass.Append(new wxXmlNode(wxXML_COMMENT_NODE, "comment", wxString::FromUTF8(text), pass.Line()));
    }

    static void XMLCALL OnInstruction(void* data, const XML_Char* target, const XML_Char* text)
    {
        Pass& pass = Of(data);
        if (pass.m_stopped)
            return;
        pass.EndText();
        if (pass.Counts() && pass.Fits(std::strlen(target)) && pass.Fits(std::strlen(text)) && pass.m_build)
            pass.Append(
                new wxXmlNode(wxXML_PI_NODE, wxString::FromUTF8(target), wxString::FromUTF8(text), pass.Line()));
    }

    // A CDATA section is a node of its own, kept even when blank or empty.
    static void XMLCALL OnCdataStart(void* data)
    {
        Pass& pass = Of(data);
        if (pass.m_stopped)
            return;
        pass.EndText();
        if (!pass.Counts())
            return;
        pass.m_inCdata = true;
        pass.m_textLine = pass.Line();
    }

    static void XMLCALL OnCdataEnd(void* data)
    {
        Pass& pass = Of(data);
        if (pass.m_stopped)
            return;
        if (pass.m_build)
            pass.Append(new wxXmlNode(wxXML_CDATA_SECTION_NODE, "cdata", wxString::FromUTF8(pass.m_text),
                                      pass.m_textLine));
        pass.m_text.clear();
        pass.m_textBlank = true;
        pass.m_inCdata = false;
    }

    // Default attributes and entities come from the internal subset: a few bytes of it can add
    // megabytes of attributes to every element or gigabytes of text to a value.
    static void XMLCALL OnDocumentType(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                       int hasInternalSubset)
    {
        if (hasInternalSubset)
            Of(data).Stop(DataFileCheck::DocumentTypeDefinition);
    }

    // The declaration, the document type's parts, unexpanded references.
    static void XMLCALL OnOther(void* data, const XML_Char*, int length)
    {
        Pass& pass = Of(data);
        if (!pass.m_stopped)
            pass.Fits(static_cast<std::size_t>(length));
    }

    const bool m_build;
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> m_parser;
    std::unique_ptr<wxXmlNode> m_document;
    std::vector<Open> m_open;
    DataFileCheck::Result m_result = DataFileCheck::Unusable;
    bool m_stopped = false;
    std::size_t m_elements = 0;
    // The text since the last markup, in UTF-8; blank while it holds blanks only.
    std::string m_text;
    bool m_textBlank = true;
    int m_textLine = -1;
    bool m_inCdata = false;
};

// The most nodes the bytes can make: each starts with a '<' that no '/' follows. Saved files hold a
// small fraction of the bound.
std::size_t MostNodes(const char* data, std::size_t size)
{
    std::size_t nodes = 0;
    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] == '<' && (i + 1 == size || data[i + 1] != '/'))
            ++nodes;
    }
    return nodes;
}

} // namespace

DataFileCheck::Result DataFileCheck::ReadFile(const wxString& path, wxXmlDocument& document)
{
    document.SetDocumentNode(nullptr);
    // A pipe or a device would block the reading or never end: only a plain file is a data file.
    const BoundedRead file = ReadPlainFile(path, MaxFileSize);
    if (file.outcome == BoundedRead::Outcome::TooLarge)
        return TooLarge;
    if (file.outcome != BoundedRead::Outcome::Read)
        return Unusable;
    return ReadBytes(file.bytes.data(), file.bytes.size(), document);
}

DataFileCheck::Result DataFileCheck::ReadBytes(const void* data, std::size_t size, wxXmlDocument& document)
{
    document.SetDocumentNode(nullptr);
    if (size > MaxFileSize)
        return TooLarge;
    const char* bytes = static_cast<const char*>(data);
    const Reading reading = ReadingOf(bytes, size);
    if (reading.kind == Reading::Refused)
        return Unusable;
    bytes += reading.mark;
    size -= reading.mark;
    // An encoding the parser does not know is decoded whole: the parser's own table for such an
    // encoding maps one byte at a time, which holds for no encoding of two or more bytes a
    // character.
    std::string decoded;
    std::string encoding = reading.encoding;
    if (reading.kind == Reading::Decoded)
    {
        const Result result = Decode(reading.encoding, bytes, size, decoded);
        if (result != Accepted)
            return result;
        // A declaration read in the wrong width or code page does not read as itself.
        if (reading.declared && decoded.compare(0, 5, "<?xml") != 0)
            return Unusable;
        bytes = decoded.data();
        size = decoded.size();
        encoding = "UTF-8";
    }
    // A file that may hold more nodes than the bound is checked before anything is built: its
    // refusal then costs what the parsing costs, not the building of a quarter of a million nodes.
    if (MostNodes(bytes, size) > MaxElements)
    {
        Pass check(false, encoding);
        if (!check.IsOk())
            return Unusable;
        check.ParseAll(bytes, size);
        if (check.Result() != Accepted)
            return check.Result();
    }
    Pass pass(true, encoding);
    if (!pass.IsOk())
        return Unusable;
    pass.ParseAll(bytes, size);
    if (pass.Result() == Accepted)
        document.SetDocumentNode(pass.TakeDocument());
    return pass.Result();
}
