#include "ConfigurationFile.h"

#include <wx/string.h>

#include <cctype>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The reader compares group and key names without regard to case.
bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

// A name as the reader tells names apart: without regard to case, in any script.
std::string FoldedName(const std::string& name)
{
    return std::string(wxString::FromUTF8(name).Lower().utf8_str());
}

// The group a header names, as the reader resolves it: "/Info", "Info/" and "a/../Info" are the
// group Info.
std::string GroupPath(const std::string& name)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size())
    {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..")
        {
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    std::string path;
    for (const std::string& part : parts)
        path += (path.empty() ? "" : "/") + part;
    return path;
}

// A group path as a header the reader takes back to the same path: every character but a letter,
// a digit or the separator taken as it is.
std::string HeaderText(const std::string& path)
{
    std::string text = "[";
    for (const char c : path)
    {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && static_cast<unsigned char>(c) < 0x80)
            text += '\\';
        text += c;
    }
    return text + "]";
}

// Where the group header opened at open ends (its ']'; a backslash takes the next character as
// part of the name), or npos when the line has no end to it.
std::size_t HeaderEnd(const std::string& text, std::size_t open)
{
    for (std::size_t j = open + 1; j < text.size(); ++j)
    {
        if (text[j] == '\\')
            ++j;
        else if (text[j] == ']')
            return j;
    }
    return std::string::npos;
}

// A group or key name as the reader takes it: a backslash takes the next character as it is.
std::string Unescaped(const std::string& name)
{
    std::string result;
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        if (name[i] == '\\' && i + 1 < name.size())
            ++i;
        result += name[i];
    }
    return result;
}

// Whether bytes are UTF-8 (shortest forms only, no surrogates, nothing beyond U+10FFFF) without a NUL.
bool IsUtf8Text(const std::string& bytes)
{
    std::size_t i = 0;
    while (i < bytes.size())
    {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0)
            return false;
        std::size_t length = 0;
        std::uint32_t c = 0;
        if (b < 0x80)
        {
            ++i;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF)
        {
            length = 2;
            c = b & 0x1F;
        }
        else if (b >= 0xE0 && b <= 0xEF)
        {
            length = 3;
            c = b & 0x0F;
        }
        else if (b >= 0xF0 && b <= 0xF4)
        {
            length = 4;
            c = b & 0x07;
        }
        else
            return false;
        if (bytes.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
        if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

// The code unit of width bytes at data, in the byte order given.
std::uint32_t Unit(const char* data, std::size_t width, bool bigEndian)
{
    std::uint32_t unit = 0;
    for (std::size_t k = 0; k < width; ++k)
    {
        const auto byte = static_cast<unsigned char>(data[bigEndian ? k : width - 1 - k]);
        unit = (unit << 8) | byte;
    }
    return unit;
}

// Decodes UTF-16 (width 2) or UTF-32 (width 4) to UTF-8; false on a unit cut off, a surrogate
// without its partner, or a value beyond Unicode.
bool DecodeWide(const std::string& bytes, std::size_t width, bool bigEndian, std::string& utf8)
{
    if (bytes.size() % width != 0)
        return false;
    wxString text;
    text.reserve(bytes.size() / width);
    for (std::size_t i = 0; i < bytes.size(); i += width)
    {
        std::uint32_t c = Unit(&bytes[i], width, bigEndian);
        if (width == 2 && c >= 0xD800 && c <= 0xDBFF)
        {
            i += width;
            const std::uint32_t low = i < bytes.size() ? Unit(&bytes[i], width, bigEndian) : 0;
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
        else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return false;
        text += wxUniChar(static_cast<wxUniChar::value_type>(c));
    }
    const wxScopedCharBuffer converted = text.utf8_str();
    utf8.assign(converted.data(), converted.length());
    return true;
}

// The value part of an entry line with each backslash that starts no escape the writer makes
// doubled: the reader drops such a backslash and the character after it ("C:\sounds" would read
// "C:ounds").
std::string KeepBackslashes(const std::string& value)
{
    std::string result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
    {
        result += value[i];
        if (value[i] != '\\')
            continue;
        const char next = i + 1 < value.size() ? value[i + 1] : '\0';
        if (next == 'n' || next == 'r' || next == 't' || next == '\\' || next == '"')
            result += value[++i];
        else
            result += '\\';
    }
    return result;
}

// The value part of an entry line as the reader is to take it: backslashes kept (above), and a
// value that opens with a quote but does not close it at its very end read as written, quote
// included (the reader takes the quotes off a quoted value, and warns in a box about a quote
// inside one).
std::string ReaderValue(const std::string& value)
{
    std::string result = KeepBackslashes(value);
    std::size_t start = 0;
    while (start < result.size() && (IsBlank(result[start]) || result[start] == '\r' || result[start] == '\n'))
        ++start;
    if (start == result.size() || result[start] != '"')
        return result;
    for (std::size_t i = start + 1; i < result.size(); ++i)
    {
        if (result[i] == '\\')
            ++i;
        else if (result[i] == '"' && i + 1 != result.size())
            return result.insert(start, 1, '\\');
    }
    return result;
}
} // namespace

bool SettingsText::Parse(const std::string& bytes)
{
    m_mark.clear();
    m_lines.clear();
    static const struct
    {
        const char* mark;
        std::size_t size;
        std::size_t width; // 1: UTF-8
        bool bigEndian;
    } marks[] = {
        {"\xEF\xBB\xBF", 3, 1, false}, {"\xFF\xFE\0\0", 4, 4, false}, {"\0\0\xFE\xFF", 4, 4, true},
        {"\xFF\xFE", 2, 2, false},     {"\xFE\xFF", 2, 2, true},
    };
    std::string text = bytes;
    for (const auto& mark : marks)
    {
        if (bytes.compare(0, mark.size, mark.mark, mark.size) != 0)
            continue;
        if (mark.width == 1)
        {
            m_mark = bytes.substr(0, mark.size);
            text = bytes.substr(mark.size);
        }
        else if (!DecodeWide(bytes.substr(mark.size), mark.width, mark.bigEndian, text))
            return false;
        break;
    }

    std::string group;
    bool groupReadable = true;
    std::size_t start = 0;
    while (start < text.size())
    {
        Line line;
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        line.text = text.substr(start, end - start);
        std::size_t next = end;
        if (end < text.size())
        {
            next = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
            line.end = text.substr(end, next - end);
        }
        Classify(line, group, groupReadable);
        m_lines.push_back(std::move(line));
        start = next;
    }
    return true;
}

// What the reader makes of the line: a group header changes the group of the lines after it (a
// header it cannot read makes them unreadable too), a line with '=' sets a key.
void SettingsText::Classify(Line& line, std::string& group, bool& groupReadable) const
{
    const std::string& text = line.text;
    line.readable = IsUtf8Text(text);
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i == text.size() || text[i] == ';' || text[i] == '#')
        return;
    std::size_t j = i;
    if (text[i] == '[')
    {
        j = HeaderEnd(text, i);
        if (j == std::string::npos)
            return;
        line.kind = Line::Kind::Group;
        line.name = Unescaped(text.substr(i + 1, j - i - 1));
        line.name = GroupPath(line.name);
        group = line.name;
        groupReadable = line.readable;
        return;
    }
    for (; j < text.size() && text[j] != '='; ++j)
    {
        if (text[j] == '\\')
            ++j;
    }
    if (j >= text.size())
        return;
    std::string key = Unescaped(text.substr(i, j - i));
    while (!key.empty() && IsBlank(key.back()))
        key.pop_back();
    if (key.empty())
        return;
    line.kind = Line::Kind::Entry;
    line.name = key;
    line.group = group;
    line.inReadableGroup = groupReadable;
    line.readable = line.readable && groupReadable;
}

std::string SettingsText::ReaderText() const
{
    // The reader asserts on a group header it has seen before and warns in a box about a key it
    // has seen before in its group: it is given each group once, under its first header, with the
    // last line of each of its keys (the one Set replaces), the keys of no group first.
    struct Group
    {
        std::string path;
        std::vector<const Line*> entries;
        std::unordered_map<std::string, std::size_t> keys; // lower-case key to its place in entries
    };
    std::vector<Group> groups(1);
    std::unordered_map<std::string, std::size_t> groupIndex{{std::string(), 0}};
    std::size_t current = 0;
    for (const Line& line : m_lines)
    {
        // A key written "!name" is one the reader keeps from being set again, and warns about
        // when it is: it is no key of the program's.
        if (!line.readable || line.kind == Line::Kind::Other || (line.kind == Line::Kind::Entry && line.name[0] == '!'))
            continue;
        if (line.kind == Line::Kind::Group)
        {
            const auto [found, added] = groupIndex.emplace(FoldedName(line.name), groups.size());
            if (added)
            {
                groups.emplace_back();
                groups.back().path = line.name;
            }
            current = found->second;
            continue;
        }
        Group& group = groups[current];
        const auto [found, added] = group.keys.emplace(FoldedName(line.name), group.entries.size());
        if (added)
            group.entries.push_back(&line);
        else
            group.entries[found->second] = &line;
    }

    std::string text;
    for (const Group& group : groups)
    {
        // The header alone, written anew: the reader warns in a box about anything after it but a
        // comment, and about a ".." with no group to leave.
        if (!group.path.empty())
            text += HeaderText(group.path) + '\n';
        for (const Line* line : group.entries)
        {
            const std::size_t equals = line->text.find('=');
            text += line->text.substr(0, equals + 1) + ReaderValue(line->text.substr(equals + 1)) + '\n';
        }
    }
    return text;
}

std::string SettingsText::NewLineEnd() const
{
    return m_lines.empty() || m_lines.front().end.empty() ? std::string("\n") : m_lines.front().end;
}

void SettingsText::Set(const std::string& group, const std::string& key, const std::string& text)
{
    // The reader takes the last line of a key in its group; that one becomes the new value.
    for (std::size_t i = m_lines.size(); i-- > 0;)
    {
        Line& line = m_lines[i];
        if (line.kind == Line::Kind::Entry && line.inReadableGroup && SameName(line.group, group) &&
            SameName(line.name, key))
        {
            line.text = text;
            line.readable = true;
            return;
        }
    }

    // After the group's last key, or its last header; the keys of no group go before the first header.
    std::size_t at = 0;
    bool found = group.empty();
    std::string current;
    bool currentReadable = true;
    for (std::size_t i = 0; i < m_lines.size(); ++i)
    {
        const Line& line = m_lines[i];
        if (line.kind == Line::Kind::Group)
        {
            current = line.name;
            currentReadable = line.readable;
            if (currentReadable && !group.empty() && SameName(current, group))
            {
                at = i + 1;
                found = true;
            }
        }
        else if (line.kind == Line::Kind::Entry && currentReadable && SameName(current, group))
            at = i + 1;
    }

    const std::string end = NewLineEnd();
    Line added;
    added.text = text;
    added.end = end;
    added.kind = Line::Kind::Entry;
    added.name = key;
    added.group = group;
    if (!found)
    {
        if (!m_lines.empty() && m_lines.back().end.empty())
            m_lines.back().end = end;
        at = m_lines.size();
        Line header;
        header.text = "[" + group + "]";
        header.end = end;
        header.kind = Line::Kind::Group;
        header.name = group;
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at++), header);
    }
    if (at > 0 && m_lines[at - 1].end.empty())
        m_lines[at - 1].end = end;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), added);
}

std::string SettingsText::Bytes() const
{
    std::string bytes = m_mark;
    for (const Line& line : m_lines)
        bytes += line.text + line.end;
    return bytes;
}
