#pragma once

#include <map>
#include <string>
#include <vector>

// What the system's PDF tools (poppler's pdftotext, pdfinfo, pdfimages, pdftoppm; qpdf) read
// from a written file, for tests that check reports as a reader sees them.
namespace PdfReader
{
constexpr double PointsPerMm = 72.0 / 25.4;

// One word as pdftotext -bbox places it: points from the page's top-left corner.
struct Word
{
    std::string text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

struct Page
{
    double width = 0, height = 0; // points
    std::vector<Word> words;
};

// Runs a shell command; its standard output, and its exit status in status when given.
std::string Run(const std::string& command, int* status = nullptr);

std::vector<Page> Words(const std::string& path);
// pdfinfo -isodates, key -> value ("Title", "Pages", "CreationDate", ...).
std::map<std::string, std::string> Info(const std::string& path);
// qpdf --check: whether the file's structure is sound.
bool QpdfCheck(const std::string& path, std::string* report = nullptr);

// One picture as pdfimages -list shows it.
struct ImageEntry
{
    int page = 0;
    std::string type; // "image" or "smask"
    int width = 0, height = 0;
    std::string colour; // "rgb", "gray"
    std::string encoding; // "image" (flate), "jpeg", ...
};
std::vector<ImageEntry> Images(const std::string& path);

// Renders one page with pdftoppm at dpi into outputBase + ".png"; returns that path or "".
std::string Render(const std::string& path, int page, int dpi, const std::string& outputBase);

// The first word whose text is text, or nullptr.
const Word* Find(const Page& page, const std::string& text);
// The first word whose line (see LineFrom) begins with text, or nullptr.
const Word* FindLine(const Page& page, const std::string& text);
// The line that word starts: it and the words right of it on its baseline, joined by blanks.
std::string LineFrom(const Page& page, const Word& word);
} // namespace PdfReader
