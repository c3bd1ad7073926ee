// The application's layers hold: no file includes one of a higher layer, so the core builds and
// tests without windows, and the chamber page without the main window.
#include "LayerCheck.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
const std::string SourceDir = VANTREL_SOURCE_DIR;
} // namespace

// A file put in the wrong layer lets an upward include through unnoticed, or flags a sound one.
// The shell's names must match whole: QelNormTab is a chamber-page file, not the shell's.
TEST(LayerCheck, ClassifiesFilesByFolderAndName)
{
    const struct
    {
        const char* path;
        int layer;
    } cases[] = {
        {"Src/Calculation.h", 0},
        {"Src/Configuration.cpp", 0},
        {"Src/NumberFormat.h", 0},
        {"Src/ReadingsTestFile.cpp", 0},
        {"instrument/Async.h", 1},
        {"instrument/sub/Deep.h", 1},
        {"graph/Controller.cpp", 1},
        {"forms/ChangeReadingBase.h", 2},
        {"Src/QelNormTab.cpp", 3},
        {"Src/Countdown.h", 3},
        {"Src/QelNorm.cpp", 4},
        {"Src/QelNormFrame.h", 4},
        {"Src/AboutDialog.cpp", 4},
        {"Src/main.cpp", 4},
        {"Src/../graph/GraphLayout.h", 1},
        {"tests/support/Wait.h", -1},
        {"benchmarks/bench_graph.cpp", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LayerCheck::LayerOf(c.path), c.layer) << c.path;
}

// Includes resolve as the compiler finds them (own folder, root, Src/), so a bare name in graph/
// means the graph's own header and a bare Src name the Src file; upward ones are named with their
// line, sideways and downward ones pass, and so do includes of no project file.
TEST(LayerCheck, FindsUpwardIncludesInSourceText)
{
    const std::set<std::string> files = {
        "Src/Calculation.h",   "Src/Configuration.h",  "Src/QelNormFrame.h", "Src/QelNormTab.h",
        "graph/Controller.h",  "graph/GraphLayout.h",  "instrument/Async.h", "forms/TimerFBDialog.h",
    };
    const LayerCheck::Exists exists = [&files](const std::string& path) { return files.count(path) > 0; };

    const std::string controller = "#include \"Controller.h\"\n"
                                   "#include \"GraphLayout.h\"\n"
                                   "#include \"Calculation.h\"\n"
                                   "#include \"instrument/Async.h\"\n"
                                   "#include <wx/frame.h>\n"
                                   "// #include \"QelNormTab.h\"\n"
                                   "  #  include \"forms/TimerFBDialog.h\"\n"
                                   "#include \"QelNormFrame.h\"\n"
                                   "#include \"NotAProjectFile.h\"\n";
    const auto violations = LayerCheck::CheckSource("graph/Controller.cpp", controller, exists);
    ASSERT_EQ(violations.size(), 2u);
    EXPECT_EQ(violations[0].line, 7);
    EXPECT_EQ(violations[0].included, "forms/TimerFBDialog.h");
    EXPECT_EQ(violations[1].line, 8);
    EXPECT_EQ(violations[1].included, "Src/QelNormFrame.h");
    EXPECT_EQ(violations[1].Describe(),
              "graph/Controller.cpp:8: includes Src/QelNormFrame.h (shell) from a file of the instrument and graph layer");

    // The core may not reach the chamber page; the chamber page may reach everything below it.
    EXPECT_EQ(LayerCheck::CheckSource("Src/Configuration.cpp", "#include \"QelNormTab.h\"\n", exists).size(), 1u);
    EXPECT_TRUE(LayerCheck::CheckSource("Src/QelNormTab.cpp",
                                        "#include \"QelNormTab.h\"\n#include \"Configuration.h\"\n"
                                        "#include \"forms/TimerFBDialog.h\"\n#include \"graph/Controller.h\"\n",
                                        exists)
                    .empty());
}

// The check over the real tree: it must see the application's files (a wrong root would pass
// vacuously), and find no upward include.
TEST(LayerCheck, SourceTreeKeepsItsLayers)
{
    const auto files = LayerCheck::SourceFiles(SourceDir);
    const std::set<std::string> seen(files.begin(), files.end());
    for (const char* expected : {"Src/Calculation.h", "instrument/Async.h", "graph/Controller.cpp", "Src/QelNormFrame.cpp"})
        EXPECT_EQ(seen.count(expected), 1u) << expected << " not found below " << SourceDir;

    for (const auto& v : LayerCheck::CheckTree(SourceDir))
        ADD_FAILURE() << v.Describe();
}
