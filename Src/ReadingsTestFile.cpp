#include "ReadingsTestFile.h"

#include "FileBounds.h"
#include "NumberFormat.h"

#include <wx/log.h>
#include <wx/textfile.h>

#include <cmath>

bool ReadingsTestFile::ParseLine(const wxString& line, Pair& pair)
{
    wxString text = line;
    text.Trim(true).Trim(false);
    if (text.empty())
        return false;
    const int comment = text.Find('#');
    if (comment != wxNOT_FOUND)
    {
        text.Truncate(comment);
        text.Trim(true).Trim(false);
    }
    const int separator = text.Find(';');
    if (separator == wxNOT_FOUND)
        return false;
    const Pair parsed(ParseLeadingNumber(text), ParseLeadingNumber(text.Mid(separator + 1)));
    // "nan", "inf" or a number too large for a double is no reading: such a force would be stored
    // as one and come back from the saved file as something else.
    if (!std::isfinite(parsed.first) || !std::isfinite(parsed.second))
        return false;
    pair = parsed;
    return true;
}

bool ReadingsTestFile::Load()
{
    m_cursor = 0;
    m_pairs.clear();
    // A prepared series is a few dozen lines; a larger file, or a pipe or a device in its place,
    // is no test data and is not read (a pipe would block the reading for ever).
    if (!IsPlainFileWithin(m_path, MaxFileSize))
        return false;

    wxLogNull quiet; // an unreadable file is simply no test data
    wxTextFile file(m_path);
    if (!file.Open(wxConvAuto()))
        return false;
    for (size_t i = 0; i < file.GetLineCount(); ++i)
    {
        Pair pair;
        if (ParseLine(file.GetLine(i), pair))
            m_pairs.push_back(pair);
    }
    file.Close();
    return !m_pairs.empty();
}

const ReadingsTestFile::Pair* ReadingsTestFile::Current() const
{
    return m_cursor < m_pairs.size() ? &m_pairs[m_cursor] : nullptr;
}

const ReadingsTestFile::Pair* ReadingsTestFile::Next()
{
    ++m_cursor;
    return Current();
}
