#include "FileEncoding.h"

// The font mapper's header needs the toolkit's settings, which the string's header brings.
#include <wx/string.h>

#include <wx/fontmap.h>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace
{
// How the bytes of a file are read: the encoding the parser reads them in, or the encoding they
// are decoded from, and the bytes of a byte-order mark before them.
struct Reading
{
    enum Kind
    {
        // Read by the parser in the encoding named, which it knows itself.
        Parsed,
        // Decoded whole into UTF-8 by the converter for the encoding named, then parsed.
        Decoded,
        // Refused.
        Refused,
    };
    Kind kind = Parsed;
    std::string encoding = "UTF-8";
    std::size_t mark = 0;
    // Whether the XML declaration named the encoding: the text decoded must then start with that
    // declaration.
    bool declared = false;
    // Whether UTF-7 was found from the first byte: the declaration decoded must then name it.
    bool utf7 = false;
};

// Whether two encoding names are the same, ASCII letters compared in either case.
bool SameName(const std::string& name, const char* other)
{
    const std::size_t length = std::strlen(other);
    if (name.size() != length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
    {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(name[i]) != lower(other[i]))
            return false;
    }
    return true;
}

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
// of two or four bytes (UTF-16, UTF-32) does, and a first '+' (which starts no XML in an encoding
// of one byte a character) is read as UTF-7; otherwise the XML declaration names it (UTF-8 when it
// names none), read from at most maxDeclaration bytes.
Reading ReadingOf(const char* data, std::size_t size, std::size_t maxDeclaration)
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
    // UTF-7 writes the declaration's '<' in base64 ("+ADw"); its declaration must name UTF-7.
    if (size > 0 && data[0] == '+')
    {
        Reading reading = read(Reading::Decoded, "UTF-7", 0);
        reading.declared = true;
        reading.utf7 = true;
        return reading;
    }

    // A longer declaration is refused by the parse, whatever it names.
    const std::size_t length = std::min(size, maxDeclaration);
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
        if (SameName(declared, known))
            return read(Reading::Parsed, known, 0);
    }
    Reading reading = read(Reading::Decoded, declared, 0);
    reading.declared = true;
    return reading;
}

// The converter to read a text with: the C library's name for its encoding, and whether a byte
// 0x80 alone is the euro sign, as code page 936 has it and the converter does not.
struct Converter
{
    std::string name;
    bool euroAt0x80 = false;
};

// Labels that Windows' writers put on their code pages, read as those code pages as Windows and the
// web's encoding standard read them: each code page holds every character of the labelled
// encoding and more (Shift_JIS in code page 932 holds ①, GB2312 in code page 936 holds 镕). The
// names are the C library's and the toolkit's for the labelled encoding, and the standard's labels.
const struct
{
    const char* label;
    const char* converter;
} kCodePageLabels[] = {
    {"Shift_JIS", "WINDOWS-31J"},
    {"SJIS", "WINDOWS-31J"},
    {"SHIFT-JIS", "WINDOWS-31J"},
    {"MS_Kanji", "WINDOWS-31J"},
    {"csShiftJIS", "WINDOWS-31J"},
    {"x-sjis", "WINDOWS-31J"},
    // Code page 936 is GBK; GB18030 holds all of it but the euro sign at 0x80, which Decode reads.
    {"GB2312", "GB18030"},
    {"EUC-CN", "GB18030"},
    {"EUCCN", "GB18030"},
    {"csGB2312", "GB18030"},
    {"CN-GB", "GB18030"},
    {"GB_2312", "GB18030"},
    {"GB_2312-80", "GB18030"},
    {"iso-ir-58", "GB18030"},
    {"csISO58GB231280", "GB18030"},
    {"chinese", "GB18030"},
    {"GBK", "GB18030"},
    {"x-gbk", "GB18030"},
    {"CP936", "GB18030"},
    {"MS936", "GB18030"},
    {"windows-936", "GB18030"},
    {"GB18030", "GB18030"},
    {"EUC-KR", "UHC"},
    {"EUCKR", "UHC"},
    {"csEUCKR", "UHC"},
    {"korean", "UHC"},
    {"KS_C_5601-1987", "UHC"},
    {"KS_C_5601-1989", "UHC"},
    {"KSC5601", "UHC"},
    {"KSC_5601", "UHC"},
    {"iso-ir-149", "UHC"},
    {"csKSC56011987", "UHC"},
    {"windows-949", "UHC"},
    // The C library's Big5 is code page 950 already.
    {"csBig5", "BIG5"},
    {"x-x-big5", "BIG5"},
};

// Whether the C library has a converter of this exact name (in either case).
bool ConverterKnown(const std::string& name)
{
    const iconv_t descriptor = iconv_open("UTF-32LE", name.c_str());
    if (descriptor == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(descriptor);
    return true;
}

// The converter for a name as it is: a label of a Windows code page, or a name the C library knows.
bool ConverterNamed(const std::string& name, Converter& converter)
{
    for (const auto& label : kCodePageLabels)
    {
        if (SameName(name, label.label))
        {
            converter.name = label.converter;
            converter.euroAt0x80 = std::strcmp(label.converter, "GB18030") == 0;
            return true;
        }
    }
    if (!ConverterKnown(name))
        return false;
    converter.name = name;
    converter.euroAt0x80 = false;
    return true;
}

// The converter for the encoding named, or false when no converter knows that exact name. A name
// the toolkit knows and the C library does not (C and POSIX for ASCII, euc_kr) is read as the
// encoding the toolkit's table gives it, through another of that encoding's names there; the
// toolkit's guesses from a name's start (windows-1252x as windows-1252) are no names.
bool ConverterOf(const std::string& name, Converter& converter)
{
    if (ConverterNamed(name, converter))
        return true;
    const wxFontEncoding encoding = wxFontMapperBase::GetEncodingFromName(wxString::FromUTF8(name));
    if (encoding == wxFONTENCODING_MAX)
        return false;
    for (const wxChar* const* names = wxFontMapperBase::GetAllEncodingNames(encoding); names && *names; ++names)
    {
        const std::string other = wxString(*names).ToStdString();
        if (!other.empty() && ConverterNamed(other, converter))
            return true;
    }
    return false;
}

// Whether the name is one of UTF-7's.
bool SameAsUtf7(const std::string& name)
{
    return SameName(name, "UTF-7") || SameName(name, "UTF7");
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

// The bytes decoded whole as UTF-8 in text, by a converter of their own, so that no state is left
// over from another text: Readable, NotText when the bytes are no text in the encoding, or
// TooManyCharacters past maxCharacters. The converter writes UTF-32 in chunks; every value is
// checked to be a character before it is appended.
FileEncoding::Result Decode(const Converter& converter, const char* data, std::size_t size,
                            std::size_t maxCharacters, std::string& text)
{
    const iconv_t opened = iconv_open("UTF-32LE", converter.name.c_str());
    if (opened == reinterpret_cast<iconv_t>(-1))
        return FileEncoding::NotText;
    const std::unique_ptr<void, int (*)(iconv_t)> descriptor(opened, iconv_close);
    text.clear();
    text.reserve(std::min(size, maxCharacters));
    char* in = const_cast<char*>(data);
    std::size_t inLeft = size;
    std::size_t characters = 0;
    // After the last byte, the converter is asked once more for what it holds back.
    bool ending = false;
    unsigned char units[4 * 4096];
    while (true)
    {
        char* out = reinterpret_cast<char*>(units);
        std::size_t outLeft = sizeof units;
        const std::size_t converted = ending ? iconv(opened, nullptr, nullptr, &out, &outLeft)
                                             : iconv(opened, &in, &inLeft, &out, &outLeft);
        const int error = errno;
        const std::size_t produced = (sizeof units - outLeft) / 4;
        characters += produced;
        if (characters > maxCharacters)
            return FileEncoding::TooManyCharacters;
        for (std::size_t i = 0; i < produced; ++i)
        {
            const unsigned char* unit = units + 4 * i;
            const std::uint32_t c = unit[0] | (unit[1] << 8) | (unit[2] << 16) |
                                    (static_cast<std::uint32_t>(unit[3]) << 24);
            if (!AppendUtf8(text, c))
                return FileEncoding::NotText;
        }
        if (converted != static_cast<std::size_t>(-1))
        {
            if (ending)
                return FileEncoding::Readable;
            ending = true;
        }
        else if (error == E2BIG)
            continue;
        else if (error == EILSEQ && converter.euroAt0x80 && inLeft > 0 && static_cast<unsigned char>(*in) == 0x80)
        {
            if (++characters > maxCharacters)
                return FileEncoding::TooManyCharacters;
            AppendUtf8(text, 0x20AC);
            ++in;
            --inLeft;
        }
        else
            return FileEncoding::NotText;
    }
}

// Whether every surrogate of the UTF-16 units pairs, a high one before a low one; the parser reads
// a high one before any unit as a pair. An odd byte at the end is left to the parser.
bool SurrogatesPair(const char* data, std::size_t size, bool bigEndian)
{
    bool afterHigh = false;
    for (std::size_t i = 0; i + 1 < size; i += 2)
    {
        const auto top = static_cast<unsigned char>(data[bigEndian ? i : i + 1]);
        const bool high = top >= 0xD8 && top <= 0xDB;
        const bool low = top >= 0xDC && top <= 0xDF;
        if (low != afterHigh)
            return false;
        afterHigh = high;
    }
    return !afterHigh;
}

} // namespace

FileEncoding::FileEncoding(std::size_t maxDeclaration, std::size_t maxCharacters)
    : m_maxDeclaration(maxDeclaration), m_maxCharacters(maxCharacters)
{
}

FileEncoding::Result FileEncoding::Read(const char* data, std::size_t size)
{
    m_decoded.clear();
    m_bytes = nullptr;
    m_size = 0;
    const Reading reading = ReadingOf(data, size, m_maxDeclaration);
    if (reading.kind == Reading::Refused)
        return NotText;
    data += reading.mark;
    size -= reading.mark;
    if (reading.kind == Reading::Parsed)
    {
        const bool utf16 = reading.encoding.compare(0, 6, "UTF-16") == 0;
        if (utf16 && !SurrogatesPair(data, size, reading.encoding == "UTF-16BE"))
            return NotText;
        m_bytes = data;
        m_size = size;
        m_parserEncoding = reading.encoding;
        return Readable;
    }
    // The parser's own table for an encoding it does not know maps one byte at a time, which holds
    // for no encoding of two or more bytes a character: the text is decoded whole.
    Converter converter;
    if (!ConverterOf(reading.encoding, converter))
        return NotText;
    const Result result = Decode(converter, data, size, m_maxCharacters, m_decoded);
    if (result != Readable)
        return result;
    std::size_t start = 0;
    if (reading.utf7)
    {
        if (m_decoded.compare(0, 3, "\xEF\xBB\xBF") == 0)
            start = 3;
        if (!SameAsUtf7(DeclaredEncoding(m_decoded.substr(start, m_maxDeclaration))))
            return NotText;
    }
    // A declaration read in the wrong width or code page does not read as itself.
    if (reading.declared && m_decoded.compare(start, 5, "<?xml") != 0)
        return NotText;
    m_bytes = m_decoded.data() + start;
    m_size = m_decoded.size() - start;
    m_parserEncoding = "UTF-8";
    return Readable;
}
