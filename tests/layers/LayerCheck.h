#pragma once

#include <functional>
#include <string>
#include <vector>

// Finds includes that reach up the application's layers (core, instrument and graph, forms,
// chamber page, shell): each layer may use only its own and the ones below it.
class LayerCheck
{
public:
    // One include of a higher layer's file.
    struct Violation
    {
        std::string file;     // the including file, relative to the source root
        int line = 0;         // 1-based
        std::string included; // the included file, relative to the source root
        int fileLayer = 0;
        int includedLayer = 0;

        std::string Describe() const;
    };

    // Whether a file exists, given its path relative to the source root ("Src/Calculation.h").
    using Exists = std::function<bool(const std::string& path)>;

    // The layer of a file given relative to the source root, lowest first: 0 core, 1 instrument
    // and graph, 2 forms, 3 chamber page, 4 shell; -1 for a file outside the application's folders.
    static int LayerOf(const std::string& path);
    static std::string LayerName(int layer);

    // The project file a quoted include names, searched as the compiler does: the including
    // file's folder, then the root, then Src/. Empty when none exists (not a project file).
    static std::string Resolve(const std::string& file, const std::string& include, const Exists& exists);

    // The upward includes of one file, given its path and text.
    static std::vector<Violation> CheckSource(const std::string& file, const std::string& text, const Exists& exists);

    // Every source file (.h, .cpp) of the application's folders below root, relative and sorted.
    static std::vector<std::string> SourceFiles(const std::string& root);

    // The upward includes of every source file below root.
    static std::vector<Violation> CheckTree(const std::string& root);
};
