#include "ReadingsTestFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace
{
class ReadingsTestFileTest : public testing::Test
{
protected:
    void TearDown() override { std::filesystem::remove(path); }

    void Write(const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
        file.SetFileName(path);
    }

    std::string path = (std::filesystem::temp_directory_path() /
                        ("vantrel-readings-" + std::to_string(::getpid()) + ".txt"))
                           .string();
    ReadingsTestFile file;
};
} // namespace

TEST_F(ReadingsTestFileTest, CommentsAndSpacingAsInTheExample)
{
    Write("100;5\n# just a comment\n150 ; 7.5   # the second pair\n");
    EXPECT_TRUE(file.Load());
    ASSERT_NE(file.Current(), nullptr);
    EXPECT_EQ(*file.Current(), std::make_pair(100.0, 5.0));
    const auto* second = file.Next();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*second, std::make_pair(150.0, 7.5));

    // Past the end the cursor keeps counting and everything is null; Load starts over.
    EXPECT_EQ(file.Next(), nullptr);
    EXPECT_EQ(file.Next(), nullptr);
    EXPECT_EQ(file.Current(), nullptr);
    file.Load();
    EXPECT_EQ(*file.Current(), std::make_pair(100.0, 5.0));
}

TEST_F(ReadingsTestFileTest, LineRules)
{
    struct
    {
        const char* line;
        bool accepted;
        double micrometer;
        double force;
    } cases[] = {
        {"", false, 0, 0},
        {"   \t ", false, 0, 0},
        {"1200 5", false, 0, 0},        // no separator
        {"# 100;5", false, 0, 0},       // all comment
        {"100 # ;5", false, 0, 0},      // the separator is in the comment
        {"abc;def", true, 0, 0},        // no numbers: zeros
        {"  250.5;-1.25", true, 250.5, -1.25},
        {"300;4;99", true, 300, 4},     // only the first two fields count
        {"300mm;4mN", true, 300, 4},    // trailing text after a number is ignored
        {"1e3; +2.5e-1", true, 1000, 0.25},
        {";7", true, 0, 7},
        {"7;", true, 7, 0},
        // Numbers that are no reading: the line is skipped, not stored as NaN or infinity.
        {"100;nan", false, 0, 0},
        {"100;NAN(0x1)", false, 0, 0},
        {"100;inf", false, 0, 0},
        {"100; -Infinity", false, 0, 0},
        {"100;1e999", false, 0, 0},
        {"nan;5", false, 0, 0},
        {"inf;5", false, 0, 0},
        {"100;1e-999", true, 100, 0}, // too small: zero, as wcstod gives
    };
    for (const auto& c : cases)
    {
        ReadingsTestFile::Pair pair{-1, -1};
        EXPECT_EQ(ReadingsTestFile::ParseLine(wxString::FromUTF8(c.line), pair), c.accepted) << c.line;
        if (c.accepted)
        {
            EXPECT_EQ(pair.first, c.micrometer) << c.line;
            EXPECT_EQ(pair.second, c.force) << c.line;
        }
    }
}

TEST_F(ReadingsTestFileTest, WindowsLineEndsAndByteOrderMark)
{
    Write("\xEF\xBB\xBF" "100;5\r\n200;6\r\n");
    EXPECT_TRUE(file.Load());
    EXPECT_EQ(*file.Current(), std::make_pair(100.0, 5.0));
    EXPECT_EQ(*file.Next(), std::make_pair(200.0, 6.0));
}

TEST_F(ReadingsTestFileTest, MissingOrEmptyFileHoldsNothing)
{
    file.SetFileName(path + ".missing");
    EXPECT_FALSE(file.Load());
    EXPECT_EQ(file.Current(), nullptr);

    Write("# only comments\n\n");
    EXPECT_FALSE(file.Load());
    EXPECT_EQ(file.Current(), nullptr);
    EXPECT_EQ(file.Next(), nullptr);
}

TEST_F(ReadingsTestFileTest, DirectoryInPlaceOfFileIsNotRead)
{
    std::filesystem::create_directory(path);
    file.SetFileName(path);
    EXPECT_FALSE(file.Load());
    std::filesystem::remove(path);
}

// The test readings are read at every reading. A pipe in the file's place blocked the page for ever,
// and a file of many megabytes stalled it: neither is test data.
TEST_F(ReadingsTestFileTest, OnlyASmallPlainFileIsRead)
{
    Write("100;5\n" + std::string(ReadingsTestFile::MaxFileSize, '#') + "\n");
    EXPECT_FALSE(file.Load());
    EXPECT_EQ(file.Current(), nullptr);

    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(file.Load());
    EXPECT_EQ(file.Current(), nullptr);
}
