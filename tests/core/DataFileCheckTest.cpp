// The check a data file passes before its document is built: the bounds at their edge, texts the
// parser reports in pieces, the order of faults, and files checked from disk without reading them
// whole.
#include "DataFileCheck.h"
#include "Repeat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// depth elements, each inside the one before, around inner.
std::string Nested(size_t depth, const std::string& inner = "")
{
    return Repeat("<a>", depth) + inner + Repeat("</a>", depth);
}

// A data file as the program writes it: four chambers, each with a description of the longest
// length the settings take (in two-byte characters) and a thousand readings.
std::string WrittenFile()
{
    std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Normalization DateTime=\"2024-03-05 14:07:09\">\n";
    for (int chamber = 1; chamber <= 4; ++chamber)
    {
        file += "  <Chamber Chamber=\"" + std::to_string(chamber) + "\">\n    <Settings>\n      <Description>" +
                Repeat("\xC3\xBC", 200) + "</Description>\n      <User>J. Doe &amp; \"co\"</User>\n" +
                "      <DelayTime>45</DelayTime>\n      <EyePiece>2.0000000000000004</EyePiece>\n" +
                "      <IC>0.9</IC>\n      <WireOrPinDiameter>40</WireOrPinDiameter>\n" +
                "      <TargetPressure>13.3</TargetPressure>\n    </Settings>\n    <Readings>\n";
        file += Repeat("      <Reading>\n        <Micrometer>1600.1234567890123</Micrometer>\n"
                       "        <Force>2.0103632499999997</Force>\n        <ERTP>13.31</ERTP>\n"
                       "        <IC>1405.65</IC>\n        <RestingWallTension>2.98</RestingWallTension>\n"
                       "      </Reading>\n",
                       1001);
        file += "    </Readings>\n  </Chamber>\n";
    }
    return file + "</Normalization>\n";
}

DataFileCheck::Result Check(const std::string& bytes)
{
    return DataFileCheck::CheckBytes(bytes.data(), bytes.size());
}

const size_t MaxValue = DataFileCheck::MaxValueLength;

struct Case
{
    const char* name;
    std::string bytes;
    DataFileCheck::Result result;
};

// Each bound at its edge, with texts and other values as the parser reports them; files the
// program writes pass.
TEST(DataFileCheckTest, BoundsAtTheirEdge)
{
    const std::string value(MaxValue, 'x');
    const Case cases[] = {
        {"a file as written", WrittenFile(), DataFileCheck::Accepted},
        {"nesting at the bound", Nested(DataFileCheck::MaxDepth), DataFileCheck::Accepted},
        {"nesting past the bound", Nested(DataFileCheck::MaxDepth + 1), DataFileCheck::TooDeep},
        {"nesting 200,000 deep", Nested(200000), DataFileCheck::TooDeep},
        {"text at the bound", "<a>" + value + "</a>", DataFileCheck::Accepted},
        {"many texts at the bound", "<a>" + Repeat("<b>" + value + "</b>", 50) + "</a>", DataFileCheck::Accepted},
        {"text past the bound", "<a>" + value + "x</a>", DataFileCheck::ValueTooLong},
        // The parser hands a text over line by line and reference by reference: the whole counts.
        {"text of lines", "<a>" + Repeat("xxxxxxx\n", MaxValue / 8 + 1) + "</a>", DataFileCheck::ValueTooLong},
        {"text of references", "<a>" + Repeat("&amp;", MaxValue + 1) + "</a>", DataFileCheck::ValueTooLong},
        {"references at the bound", "<a>" + Repeat("&#252;", MaxValue / 2) + "</a>", DataFileCheck::Accepted},
        {"text split by a comment", "<a>" + value + "<!--c-->x</a>", DataFileCheck::ValueTooLong},
        {"text around elements", "<a>" + value + "<b/>" + value + "</a>", DataFileCheck::Accepted},
        {"attribute value at the bound", "<a v=\"" + value + "\"/>", DataFileCheck::Accepted},
        {"attribute value past the bound", "<a w=\"1\" v=\"" + value + "x\"/>", DataFileCheck::ValueTooLong},
        {"element name past the bound", "<a><" + value + "x/></a>", DataFileCheck::ValueTooLong},
        {"comment past the bound", "<a><!--" + value + "x--></a>", DataFileCheck::ValueTooLong},
        {"instruction past the bound", "<a><?p " + value + "x?></a>", DataFileCheck::ValueTooLong},
        {"elements at the bound", "<a>" + Repeat("<b/>", DataFileCheck::MaxElements - 1) + "</a>",
         DataFileCheck::Accepted},
        {"elements past the bound", "<a>" + Repeat("<b/>", DataFileCheck::MaxElements) + "</a>",
         DataFileCheck::TooManyElements},
        {"comments past the bound", "<a>" + Repeat("<!---->", DataFileCheck::MaxElements) + "</a>",
         DataFileCheck::TooManyElements},
        {"sections past the bound", "<a>" + Repeat("<![CDATA[]]>", DataFileCheck::MaxElements) + "</a>",
         DataFileCheck::TooManyElements},
        {"instructions past the bound", "<a>" + Repeat("<?p?>", DataFileCheck::MaxElements) + "</a>",
         DataFileCheck::TooManyElements},
        {"not XML", "this is not XML", DataFileCheck::Unusable},
        {"empty", "", DataFileCheck::Unusable},
        {"not closed", "<Normalization><Chamber>", DataFileCheck::Unusable},
        // The first fault in the file decides.
        {"fault before a bound", "<a><b></a>" + Nested(DataFileCheck::MaxDepth + 1), DataFileCheck::Unusable},
        {"bound before a fault", Nested(DataFileCheck::MaxDepth + 1, "<b></a>"), DataFileCheck::TooDeep},
        // Entities of the document's own type stay unexpanded, as the toolkit's parser has them:
        // a few bytes cannot become gigabytes of text.
        {"entities multiplied",
         "<!DOCTYPE a [<!ENTITY e \"" + Repeat("x", 1000) + "\">" + "<!ENTITY f \"" + Repeat("&e;", 1000) +
             "\">]><a>" + Repeat("&f;", 1000) + "</a>",
         DataFileCheck::Accepted},
        {"declared one-byte encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><a>\xB1</a>",
         DataFileCheck::Accepted},
        {"bytes past the size bound",
         "<a>" + Repeat("<b/>", (DataFileCheck::MaxFileSize + 1 - 7) / 4 + 1) + "</a>", DataFileCheck::TooLarge},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Check(c.bytes), c.result);
    }
}

class DataFileCheckFileTest : public testing::Test
{
protected:
    void TearDown() override { std::filesystem::remove(path); }

    void Write(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

    std::string path = (std::filesystem::temp_directory_path() /
                        ("vantrel-data-file-" + std::to_string(::getpid()) + ".xml"))
                           .string();
};

// The size decides before any byte is read: a file one byte past the bound is refused, one at the
// bound is read; a file of hundreds of megabytes is refused at once.
TEST_F(DataFileCheckFileTest, SizeIsCheckedFirst)
{
    const std::string open = "<Normalization>";
    const std::string close = "</Normalization>";
    const size_t fill = DataFileCheck::MaxFileSize - open.size() - close.size();
    const std::string value = "<v>" + std::string(4089, 'x') + "</v>";
    Write(open + std::string(fill % value.size(), ' ') + Repeat(value, fill / value.size()) + close);
    ASSERT_EQ(std::filesystem::file_size(path), DataFileCheck::MaxFileSize);
    EXPECT_EQ(DataFileCheck::CheckFile(path), DataFileCheck::Accepted);

    Write(open + std::string(fill % value.size() + 1, ' ') + Repeat(value, fill / value.size()) + close);
    EXPECT_EQ(DataFileCheck::CheckFile(path), DataFileCheck::TooLarge);

    // A sparse file: its holes would read as bytes of zero, which are no XML at all.
    Write(open);
    std::filesystem::resize_file(path, 200u * 1024 * 1024);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(DataFileCheck::CheckFile(path), DataFileCheck::TooLarge);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(50));

    std::filesystem::remove(path);
    EXPECT_EQ(DataFileCheck::CheckFile(path), DataFileCheck::Unusable);
}

// Only a plain file is read: a pipe with no writer would block Open for ever, a folder reads as
// nothing. Both are unusable at once.
TEST_F(DataFileCheckFileTest, OnlyAPlainFileIsRead)
{
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(DataFileCheck::CheckFile(path), DataFileCheck::Unusable);
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_EQ(DataFileCheck::CheckFile(path), DataFileCheck::Unusable);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(50));
}

// Read from disk, a file gives what its bytes give: a value past the first megabyte is still
// one value, and a bound past the first chunk is still found.
TEST_F(DataFileCheckFileTest, FileReadInChunksGivesWhatItsBytesGive)
{
    const std::string head = "<Normalization>" + Repeat("<Chamber>" + std::string(MaxValue, 'x') + "</Chamber>", 200);
    const Case cases[] = {
        {"a file as written", WrittenFile(), DataFileCheck::Accepted},
        {"a value across chunks", head + "<a v=\"" + std::string(MaxValue + 1, 'v') + "\"/></Normalization>",
         DataFileCheck::ValueTooLong},
        {"nesting after the first chunk", head + Nested(DataFileCheck::MaxDepth + 1) + "</Normalization>",
         DataFileCheck::TooDeep},
        {"a fault after the first chunk", head + "</Chamber>", DataFileCheck::Unusable},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Write(c.bytes);
        EXPECT_EQ(DataFileCheck::CheckFile(path), c.result);
    }
}
} // namespace
