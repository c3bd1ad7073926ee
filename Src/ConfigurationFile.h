#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The text of a settings file line by line, as the file holds it. Each line is judged alone: the
// INI reader is given only the lines it reads exactly (so that one line that is not UTF-8, or holds
// a NUL, costs neither the other lines nor its own bytes), and a save changes the lines of the keys
// it sets and keeps every other line byte for byte.
class SettingsText
{
public:
    // The lines of bytes. A file that starts with a byte-order mark of UTF-16 or UTF-32 is decoded
    // to UTF-8 (and saved so); false when its bytes are not text in that encoding.
    bool Parse(const std::string& bytes);

    // What the INI reader is given (UTF-8): every line that is UTF-8 without a NUL, under a group
    // header that is too, with a backslash the reader would drop (one that starts no escape the
    // program writes) doubled so that it reads as written; every other line empty, so its key is
    // not read at all rather than read as something else.
    std::string ReaderText() const;

    // Sets key of group ("" for the keys before any group) to the line given ("key=value" as the
    // INI writer writes it): the line the reader takes the key from is replaced, or the line is
    // added after the group's last key (the group's header is added at the end when it has none).
    void Set(const std::string& group, const std::string& key, const std::string& line);

    // The file's bytes (UTF-8; a UTF-8 byte-order mark the file had is kept).
    std::string Bytes() const;

private:
    struct Line
    {
        std::string text; // without its line end
        std::string end;  // "\n", "\r\n", "\r" or nothing (the last line)
        enum class Kind
        {
            Other, // blank, a comment, or what the reader skips
            Group,
            Entry,
        } kind = Kind::Other;
        std::string name;     // the group of a Group line; the key of an Entry line
        std::string group;    // the group an Entry belongs to
        bool readable = true;        // UTF-8 without a NUL, and (an entry) under a readable group header
        bool inReadableGroup = true; // an Entry under a group header that is UTF-8 without a NUL
    };

    void Classify(Line& line, std::string& group, bool& groupReadable) const;
    std::string NewLineEnd() const;

    std::string m_mark; // a UTF-8 byte-order mark the file starts with
    std::vector<Line> m_lines;
};
