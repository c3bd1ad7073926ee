#include "FileBounds.h"

#include "DataFileCheck.h"

#include <sys/stat.h>

#include <string>

bool IsPlainFileWithin(const wxString& path, std::uint64_t maxBytes)
{
    struct stat status;
    return ::stat(path.fn_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           static_cast<std::uint64_t>(status.st_size) <= maxBytes;
}

wxString CutToUtf8Bytes(const wxString& text, std::size_t maxBytes)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    if (utf8.length() <= maxBytes)
        return text;
    std::size_t count = maxBytes;
    // Back to the first byte of the character the cut falls in.
    while (count > 0 && (static_cast<unsigned char>(utf8.data()[count]) & 0xC0) == 0x80)
        --count;
    return wxString::FromUTF8(utf8.data(), count);
}

namespace
{
// Whether XML 1.0 lets a document hold the character: tab, line feed, carriage return and the
// code points from U+0020 on, except the surrogates and U+FFFE, U+FFFF.
bool IsXmlChar(wxUniChar::value_type c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}
} // namespace

wxString XmlText(const wxString& text)
{
    wxString safe;
    safe.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        const wxUniChar c = *it;
        safe += IsXmlChar(c.GetValue()) ? c : wxUniChar(' ');
    }
    return safe;
}

wxString DataFileText(const wxString& text)
{
    return CutToUtf8Bytes(XmlText(text), DataFileCheck::MaxValueLength);
}
