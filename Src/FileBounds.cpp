/*
 * Guards what the program takes from files and what it writes into data files. IsPlainFileWithin
 * and ReadPlainFile judge a file's kind and size with stat before anything opens it. ReadPlainFile
 * then judges the file again through the open descriptor and caps the read itself. For values,
 * XmlText blanks what XML cannot hold, then CutToUtf8Bytes trims to a byte bound without splitting
 * a character, and DataFileText applies the two in that order.
 */
#include "FileBounds.h"

#include "DataFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

bool IsPlainFileWithin(const wxString& path, std::uint64_t maxBytes)
{
    struct stat status;
    return ::stat(path.fn_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           static_cast<std::uint64_t>(status.st_size) <= maxBytes;
}

BoundedRead ReadPlainFile(const wxString& path, std::uint64_t maxBytes)
{
    BoundedRead file;
    // Clearing bytes means a failure never comes back with part of a file beside it; the lambda
    // returns a copy of file.
    const auto fail = [&file](BoundedRead::Outcome outcome, int error) {
        file.outcome = outcome;
        file.error = error;
        file.bytes.clear();
        return file;
    };
    // Converted once, so stat and open are given the same bytes of name.
    const wxCharBuffer name = path.fn_str();
    struct stat status;
    if (::stat(name, &status) != 0)
        return fail(errno == ENOENT || errno == ENOTDIR ? BoundedRead::Outcome::Missing : BoundedRead::Outcome::Failed,
                    errno);
    if (!S_ISREG(status.st_mode))
        return fail(BoundedRead::Outcome::NotPlain, 0);
    if (static_cast<std::uint64_t>(status.st_size) > maxBytes)
        return fail(BoundedRead::Outcome::TooLarge, 0);

    // O_NONBLOCK keeps open from waiting on a pipe that took the name after stat; O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno == ENOENT ? BoundedRead::Outcome::Missing : BoundedRead::Outcome::Failed, errno);
    // Something else may have taken the name since it was measured: the bound holds for what is read.
    BoundedRead::Outcome outcome = BoundedRead::Outcome::Read;
    int error = 0;
    if (::fstat(fd, &status) != 0)
    {
        outcome = BoundedRead::Outcome::Failed;
        error = errno;
    }
    else if (!S_ISREG(status.st_mode))
        outcome = BoundedRead::Outcome::NotPlain;
    else
    {
        // One byte past the bound is reserved, the most the loop can hold: a file measured at 100
        // bytes with maxBytes 1000 reserves 101.
        file.bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(status.st_size, maxBytes)) + 1);
        char buffer[16 * 1024];
        for (;;)
        {
            // Room never reaches zero, since the loop stops once size passes maxBytes. With
            // maxBytes 10 and 10 bytes held, room is 1; one more byte means the file grew, so
            // TooLarge.
            const std::uint64_t room = maxBytes + 1 - file.bytes.size();
            const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, room));
            const ssize_t count = ::read(fd, buffer, wanted);
            // A read interrupted by a signal is tried again.
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
            {
                outcome = BoundedRead::Outcome::Failed;
                error = errno;
                break;
            }
            if (count == 0)
                break;
            file.bytes.append(buffer, static_cast<std::size_t>(count));
            if (file.bytes.size() > maxBytes)
            {
                outcome = BoundedRead::Outcome::TooLarge;
                break;
            }
        }
    }
    ::close(fd);
    // The descriptor is closed on every path that opened it, before either return.
    if (outcome != BoundedRead::Outcome::Read)
        return fail(outcome, error);
    file.outcome = outcome;
    return file;
}

wxString CutToUtf8Bytes(const wxString& text, std::size_t maxBytes)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    if (utf8.length() <= maxBytes)
        return text;
    // Example: "aé" is 61 C3 A9; with maxBytes 2, byte 2 (A9) is a continuation byte, so count
    // falls to 1 and "a" is returned.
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
        // A refused character becomes a blank rather than being dropped, so the count of
        // characters stays the same.
        safe += IsXmlChar(c.GetValue()) ? c : wxUniChar(' ');
    }
    return safe;
}

wxString DataFileText(const wxString& text)
{
    // The cut comes after XmlText, so the bound is measured on the text that is written.
    return CutToUtf8Bytes(XmlText(text), DataFileCheck::MaxValueLength);
}
