/*
 * Runs the system PDF tools through a shell and parses their text output into plain values for
 * tests. Run is the single entry point to the shell, and every reader builds its command from
 * Quote(path). Words turns pdftotext's bbox HTML into pages of positioned words. LineFrom, Find
 * and FindLine then search one parsed Page, and they take no input besides it.
 */
#include "PdfReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <sys/wait.h>

namespace PdfReader
{
namespace
{
// Wraps text in single quotes so the shell passes it as one argument. Each embedded quote becomes
// '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
    {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string Unescape(std::string text)
{
    // &amp; comes last so that "&amp;lt;" decodes once, to "&lt;", and not on to "<".
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
    {
        // The search resumes one past the inserted text, so a replacement is never scanned again.
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
            text.replace(at, std::string(from).size(), to);
    }
    return text;
}
} // namespace

std::string Run(const std::string& command, int* status)
{
    std::string out;
    // On a failed popen the caller gets an empty string and status -1.
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        if (status != nullptr)
            *status = -1;
        return out;
    }
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    const int result = pclose(pipe);
    // A command ended by a signal has no exit code, so it reports -1.
    const int code = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    // The shell's 127 is a tool that is not installed: say so, or the checks that follow fail
    // with no word of the cause.
    if (code == 127)
        std::fprintf(stderr, "PdfReader: '%s' is not installed (scripts/setup.sh installs it)\n",
                     command.substr(0, command.find(' ')).c_str());
    if (status != nullptr)
        *status = code;
    return out;
}

std::vector<Page> Words(const std::string& path)
{
    const std::string html = Run("pdftotext -bbox " + Quote(path) + " - 2>/dev/null");
    std::vector<Page> pages;
    // Each tag is matched line by line, and only the first match on a line is taken, so this
    // relies on pdftotext writing one tag per line.
    static const std::regex pageTag(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
    static const std::regex wordTag(
        R"re(<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">([^<]*)</word>)re");
    std::istringstream lines(html);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line))
    {
        // A page tag opens a new Page. Word tags seen before any page are dropped.
        if (std::regex_search(line, m, pageTag))
        {
            pages.push_back({std::stod(m[1]), std::stod(m[2]), {}});
        }
        else if (!pages.empty() && std::regex_search(line, m, wordTag))
        {
            pages.back().words.push_back(
                {Unescape(m[5]), std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
        }
    }
    return pages;
}

std::map<std::string, std::string> Info(const std::string& path)
{
    std::map<std::string, std::string> info;
    std::istringstream lines(Run("pdfinfo -isodates " + Quote(path) + " 2>/dev/null"));
    std::string line;
    while (std::getline(lines, line))
    {
        // Splits at the first colon only, so values such as ISO dates keep their own colons. A
        // repeated key keeps the last value.
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const size_t value = line.find_first_not_of(' ', colon + 1);
        // A key with nothing after its colon maps to "".
        info[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
    }
    return info;
}

bool QpdfCheck(const std::string& path, std::string* report)
{
    int status = -1;
    const std::string out = Run("qpdf --check " + Quote(path) + " 2>&1", &status);
    if (report != nullptr)
        *report = out;
    return status == 0;
}

std::vector<ImageEntry> Images(const std::string& path)
{
    std::vector<ImageEntry> images;
    std::istringstream lines(Run("pdfimages -list " + Quote(path) + " 2>/dev/null"));
    std::string line;
    int skip = 2; // the header and its rule
    while (std::getline(lines, line))
    {
        // The first two lines are skipped whatever their content.
        if (skip-- > 0)
            continue;
        std::istringstream fields(line);
        ImageEntry entry;
        int number;
        int components, bits;
        // The number, components and bits columns are read only to move past them. Columns after
        // the encoding are ignored.
        fields >> entry.page >> number >> entry.type >> entry.width >> entry.height >> entry.colour >> components
            >> bits >> entry.encoding;
        // A row is kept only if all nine fields parsed.
        if (fields)
            images.push_back(entry);
    }
    return images;
}

std::string Render(const std::string& path, int page, int dpi, const std::string& outputBase)
{
    int status = -1;
    // -singlefile with -f and -l set to the same page makes pdftoppm write exactly outputBase.png,
    // with no page suffix.
    Run("pdftoppm -png -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) + " -r " +
            std::to_string(dpi) + " " + Quote(path) + " " + Quote(outputBase) + " 2>&1",
        &status);
    return status == 0 ? outputBase + ".png" : "";
}

std::string LineFrom(const Page& page, const Word& word)
{
    std::vector<const Word*> right;
    for (const Word& w : page.words)
    {
        // Baselines within 0.5 points count as one line. The word itself qualifies, and words to
        // its left do not.
        if (std::fabs(w.yMax - word.yMax) < 0.5 && w.xMin >= word.xMin)
            right.push_back(&w);
    }
    std::sort(right.begin(), right.end(), [](const Word* a, const Word* b) { return a->xMin < b->xMin; });
    std::string text;
    for (const Word* w : right)
        text += (text.empty() ? "" : " ") + w->text;
    return text;
}

const Word* Find(const Page& page, const std::string& text)
{
    for (const Word& w : page.words)
    {
        if (w.text == text)
            return &w;
    }
    return nullptr;
}

const Word* FindLine(const Page& page, const std::string& text)
{
    for (const Word& w : page.words)
    {
        // rfind at 0 is a prefix test. The line is rebuilt for every candidate word, in page
        // order.
        if (LineFrom(page, w).rfind(text, 0) == 0)
            return &w;
    }
    return nullptr;
}
} // namespace PdfReader
