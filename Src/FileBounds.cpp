#include "FileBounds.h"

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
