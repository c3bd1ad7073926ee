/*
 * Assigns each source file a layer by its top folder and, under Src/, by its file name. It then
 * scans the file's quoted includes, resolves each one as the compiler would, and reports those
 * whose layer is above the including file's. CheckTree lists files through SourceFiles, reads each
 * one and hands its text to CheckSource with an Exists that tests the disk below root. CheckSource
 * relies on Resolve and LayerOf. Files of layer -1 are never checked.
 */
#include "LayerCheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
// The folders that hold application code.
const char* const AppFolders[] = {"Src", "instrument", "graph", "forms"};

// Src/ files of the core by name prefix, and of the shell by exact stem; every other Src/ file
// belongs to the chamber page.
const char* const CorePrefixes[] = {"Calculation",  "Configuration",    "DataFileCheck", "FileBounds", "FileEncoding",
                                    "NumberFormat", "ReadingsTestFile", "ReplacingFile", "ForceUnits"};
// Matched against the whole stem, so Src/QelNormTab.cpp is not shell even though it starts with
// QelNorm.
const char* const ShellStems[] = {"QelNorm", "QelNormFrame", "AboutDialog", "main"};

struct FolderLayer
{
    const char* folder;
    int layer;
};
const FolderLayer FolderLayers[] = {{"instrument", 1}, {"graph", 1}, {"forms", 2}};

const char* const LayerNames[] = {"core", "instrument and graph", "forms", "chamber page", "shell"};

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string Normal(const fs::path& path)
{
    return path.lexically_normal().generic_string();
}
} // namespace

int LayerCheck::LayerOf(const std::string& path)
{
    // Normalizing first makes "Src/../graph/GraphLayout.h" count as graph (layer 1), not Src.
    const fs::path p = fs::path(path).lexically_normal();
    if (p.empty() || p.begin() == p.end())
        return -1;
    const std::string top = p.begin()->generic_string();
    for (const FolderLayer& f : FolderLayers)
    {
        if (top == f.folder)
            return f.layer;
    }
    if (top != "Src")
        return -1;
    const std::string name = p.filename().generic_string();
    // Core prefixes are tested on the full file name before the shell stems, and any match wins.
    for (const char* prefix : CorePrefixes)
    {
        if (StartsWith(name, prefix))
            return 0;
    }
    const std::string stem = p.stem().generic_string();
    for (const char* shell : ShellStems)
    {
        if (stem == shell)
            return 4;
    }
    // Any other Src file, such as Src/Countdown.h, falls to the chamber page.
    return 3;
}

std::string LayerCheck::LayerName(int layer)
{
    // Covers -1 and any other value past the five names.
    if (layer < 0 || layer >= static_cast<int>(std::size(LayerNames)))
        return "outside the application";
    return LayerNames[layer];
}

std::string LayerCheck::Resolve(const std::string& file, const std::string& include, const Exists& exists)
{
    // Tried in the compiler's order, and the first one that exists wins: for graph/Controller.cpp
    // including "Controller.h", graph/Controller.h is found before Src/Controller.h is ever tried.
    const fs::path candidates[] = {fs::path(file).parent_path() / include, fs::path(include), fs::path("Src") / include};
    for (const fs::path& candidate : candidates)
    {
        const std::string path = Normal(candidate);
        // A candidate that normalizes to a path above the root is skipped and never reported.
        if (!StartsWith(path, "../") && exists(path))
            return path;
    }
    return {};
}

std::vector<LayerCheck::Violation> LayerCheck::CheckSource(const std::string& file, const std::string& text,
                                                           const Exists& exists)
{
    // Only quoted includes match. Angle-bracket includes, and lines where // comes before the #,
    // are ignored; spaces around # are allowed.
    static const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Violation> violations;
    const int fileLayer = LayerOf(file);
    if (fileLayer < 0)
        return violations;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        std::smatch match;
        if (!std::regex_search(line, match, includeLine))
            continue;
        const std::string included = Resolve(file, match[1].str(), exists);
        // An include that names no project file gets -1, which is never above a checked file's
        // layer of 0 or more, so it passes.
        const int includedLayer = included.empty() ? -1 : LayerOf(included);
        // Strictly greater: includes of the same layer or a lower one are allowed.
        if (includedLayer > fileLayer)
            violations.push_back({file, number, included, fileLayer, includedLayer});
    }
    return violations;
}

std::vector<std::string> LayerCheck::SourceFiles(const std::string& root)
{
    std::vector<std::string> files;
    for (const char* folder : AppFolders)
    {
        const fs::path dir = fs::path(root) / folder;
        if (!fs::is_directory(dir))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
        {
            const std::string ext = entry.path().extension().string();
            // Only .h and .cpp regular files are kept, each stored relative to root with forward
            // slashes, the same form LayerOf expects.
            if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp"))
                files.push_back(fs::relative(entry.path(), root).generic_string());
        }
    }
    // Sorting keeps the order of the listed files, and of CheckTree's reports, stable across runs.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<LayerCheck::Violation> LayerCheck::CheckTree(const std::string& root)
{
    const Exists exists = [&root](const std::string& path) { return fs::is_regular_file(fs::path(root) / path); };
    std::vector<Violation> violations;
    for (const std::string& file : SourceFiles(root))
    {
        std::ifstream in(fs::path(root) / file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        for (Violation& v : CheckSource(file, text.str(), exists))
            violations.push_back(std::move(v));
    }
    return violations;
}

std::string LayerCheck::Violation::Describe() const
{
    return file + ":" + std::to_string(line) + ": includes " + included + " (" + LayerName(includedLayer) +
           ") from a file of the " + LayerName(fileLayer) + " layer";
}
