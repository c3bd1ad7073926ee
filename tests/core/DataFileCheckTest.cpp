// The one pass that reads a data file and builds its document: the bounds at their edge, texts the
// parser reports in pieces, the order of faults, encodings the parser does not know, the document
// it builds against the toolkit's own, and files checked from disk without reading them whole.
#include "DataFileCheck.h"
#include "CommandOutput.h"
#include "Encoded.h"
#include "Repeat.h"
#include "SavedDataFile.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <unistd.h>

namespace
{
// depth elements, each inside the one before, around inner.
std::string Nested(size_t depth, const std::string& inner = "")
{
    return Repeat("<a>", depth) + inner + Repeat("</a>", depth);
}

// A data file as the program writes it: four chambers of a thousand readings each.
std::string WrittenFile()
{
    return SavedDataFile(1001);
}

DataFileCheck::Result Check(const std::string& bytes)
{
    wxXmlDocument document;
    const DataFileCheck::Result result = DataFileCheck::ReadBytes(bytes.data(), bytes.size(), document);
    EXPECT_EQ(document.IsOk(), result == DataFileCheck::Accepted);
    return result;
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
        // Blank text is dropped from the document, however long; text that is not blank only is
        // bounded as a whole, blanks included.
        {"blank lines past the bound", "<a>" + Repeat("\n", MaxValue + 1) + "</a>", DataFileCheck::Accepted},
        {"blanks past the bound", "<a>" + Repeat(" \t\r\n", MaxValue) + "<b/></a>", DataFileCheck::Accepted},
        {"blank lines then a letter", "<a>" + Repeat("\n", MaxValue) + "x</a>", DataFileCheck::ValueTooLong},
        {"a letter then blank lines", "<a>x" + Repeat("\n", MaxValue) + "</a>", DataFileCheck::ValueTooLong},
        {"blank section past the bound", "<a><![CDATA[" + Repeat(" ", MaxValue + 1) + "]]></a>",
         DataFileCheck::ValueTooLong},
        {"references at the bound", "<a>" + Repeat("&#252;", MaxValue / 2) + "</a>", DataFileCheck::Accepted},
        // A comment ends a text: each side becomes a text of its own.
        {"text split by a comment", "<a>" + value + "<!--c-->x</a>", DataFileCheck::Accepted},
        {"text split by a comment, one side past the bound", "<a>" + value + "<!--c-->" + value + "x</a>",
         DataFileCheck::ValueTooLong},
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
        // A document type's own definitions multiply a few bytes: entities into gigabytes of text
        // or attribute values, default attributes into megabytes on every element.
        {"entities multiplied",
         "<!DOCTYPE a [<!ENTITY e \"" + Repeat("x", 1000) + "\">" + "<!ENTITY f \"" + Repeat("&e;", 1000) +
             "\">]><a>" + Repeat("&f;", 1000) + "</a>",
         DataFileCheck::DocumentTypeDefinition},
        {"entities in an attribute", "<!DOCTYPE a [<!ENTITY e \"xxxx\">]><a v=\"&e;&e;\"/>",
         DataFileCheck::DocumentTypeDefinition},
        {"default attributes", "<!DOCTYPE a [<!ATTLIST b v CDATA \"x\">]><a><b/></a>",
         DataFileCheck::DocumentTypeDefinition},
        {"empty internal definition", "<!DOCTYPE a []><a/>", DataFileCheck::DocumentTypeDefinition},
        {"external definition only", "<!DOCTYPE a SYSTEM \"a.dtd\"><a>&unknown;</a>", DataFileCheck::Accepted},
        {"declared one-byte encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><a>\xB1</a>",
         DataFileCheck::Accepted},
        {"undeclared encoding", "<?xml version=\"1.0\" encoding=\"no-such-code\"?><a/>", DataFileCheck::Unusable},
        {"bytes past the size bound",
         "<a>" + Repeat("<b/>", (DataFileCheck::MaxFileSize + 1 - 7) / 4 + 1) + "</a>", DataFileCheck::TooLarge},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Check(c.bytes), c.result);
    }
}

// The text of the root's first child as read, or the result of a refused file as "(error: N)".
// The bytes are read from a buffer of their exact size.
wxString TextRead(const std::string& bytes)
{
    const std::vector<char> exact(bytes.begin(), bytes.end());
    wxXmlDocument document;
    const DataFileCheck::Result result = DataFileCheck::ReadBytes(exact.data(), exact.size(), document);
    if (result != DataFileCheck::Accepted)
        return wxString::Format("(error: %d)", static_cast<int>(result));
    return document.IsOk() ? document.GetRoot()->GetNodeContent() : wxString("(no document)");
}

std::string Declaration(const std::string& encoding)
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>";
}

// The declaration and the element a, holding text, in the encoding named, encoded by iconv(3).
std::string InEncoding(const char* encoding, const std::string& declared, const std::string& text,
                       const std::string& mark = "")
{
    return Encoded(mark + Declaration(declared) + "\n<a>" + text + "</a>", encoding);
}

struct Encoding
{
    const char* name;
    std::string bytes;
    // In UTF-8, or "(error: N)" for a file refused.
    std::string read;
};

// Each case's bytes read as its text, or are refused as it says.
template <typename Cases>
void ExpectRead(const Cases& cases)
{
    for (const Encoding& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextRead(c.bytes), wxString::FromUTF8(c.read));
    }
}

// Every encoding the toolkit has a converter for is decoded whole: a character of any number of
// bytes reads as itself, markup right after a character stays markup, and bytes that are no text
// in the encoding, or a declaration that does not read as itself, refuse the file. A byte-order
// mark decides the encoding over the declaration.
TEST(DataFileCheckTest, EncodingsOfTheToolkitAreRead)
{
    const std::string mixed = "Gefäß 5 µm € 血管 😀";
    const std::string unusable = "(error: 1)";
    const Encoding cases[] = {
        {"UTF-8 spelled utf8", Declaration("utf8") + "<a>" + mixed + "</a>", mixed},
        {"windows-1252", Declaration("windows-1252") + "<a>\x80 \xE9</a>", "€ é"},
        {"windows-1252, a byte it leaves undefined", Declaration("windows-1252") + "<a>\x80 \x81 \xE9</a>", unusable},
        // Read as Windows' code page 932, as Windows and the web read the label: 0x5C is the
        // backslash, 0x7E the tilde.
        {"Shift_JIS", Declaration("Shift_JIS") + "<a v=\"\x83\x4E\">\x93\xFA\x96\x7B \x5C\x7E</a>", "日本 \\~"},
        {"Shift_JIS names", Declaration("Shift_JIS") + "<\x93\xFA\x96\x7B>x</\x93\xFA\x96\x7B>", "x"},
        {"Shift_JIS from iconv", InEncoding("SHIFT_JIS", "Shift_JIS", "血管 ﾗｯﾄ"), "血管 ﾗｯﾄ"},
        {"Shift_JIS, a lead byte before a blank", Declaration("Shift_JIS") + "<a>\x81\x20</a>", unusable},
        {"Shift_JIS, a lead byte before markup", Declaration("Shift_JIS") + "<a>x\x81</a>", unusable},
        {"Shift_JIS, a lead byte before a quote", Declaration("Shift_JIS") + "<a v=\"x\x81\"/>", unusable},
        {"EUC-JP", Declaration("EUC-JP") + "<a>\xC6\xFC\xCB\xDC</a>", "日本"},
        {"EUC-JP, three bytes", Declaration("EUC-JP") + "<a>\x8F\xB0\xA1</a>", "丂"},
        {"GB18030, four bytes", InEncoding("GB18030", "GB18030", mixed + " 𠀀"), mixed + " 𠀀"},
        {"ISO-2022-JP", InEncoding("ISO-2022-JP", "ISO-2022-JP", "血管 5 um"), "血管 5 um"},
        {"IBM037", InEncoding("IBM037", "IBM037", "Gefäß 5 µm"), "Gefäß 5 µm"},
        {"EBCDIC naming no encoding", Encoded("<?xml version=\"1.0\"?><a>x</a>", "IBM037"), unusable},
        {"UTF-32LE with its mark", InEncoding("UTF-32LE", "UTF-32", mixed, "\uFEFF"), mixed},
        {"UTF-32BE with its mark", InEncoding("UTF-32BE", "UTF-32", mixed, "\uFEFF"), mixed},
        {"UTF-32LE without a mark", InEncoding("UTF-32LE", "UTF-32LE", mixed), mixed},
        {"UTF-32BE without a mark", InEncoding("UTF-32BE", "UTF-32BE", mixed), mixed},
        {"UCS-2 little-endian with its mark", InEncoding("UCS-2LE", "UCS-2", "Gefäß 血管", "\uFEFF"),
         "Gefäß 血管"},
        {"UCS-2 big-endian without a mark", InEncoding("UCS-2BE", "UCS-2", "Gefäß 血管"), "Gefäß 血管"},
        {"UTF-16 with its mark", InEncoding("UTF-16LE", "UTF-16", mixed, "\uFEFF"), mixed},
        // The mark is the encoding the bytes were written in; a declaration left from before
        // does not change how they read.
        {"UTF-8 mark, ISO-8859-1 declared", "\xEF\xBB\xBF" + Declaration("ISO-8859-1") + "<a>" + mixed + "</a>", mixed},
        {"UTF-8 mark, windows-1252 declared", "\xEF\xBB\xBF" + Declaration("windows-1252") + "<a>€ é</a>", "€ é"},
        {"UTF-16 mark, UTF-8 declared", InEncoding("UTF-16BE", "UTF-8", mixed, "\uFEFF"), mixed},
        // A declaration of two or four bytes a character in a file of one-byte characters.
        {"UTF-16 declared in one-byte characters", Declaration("UTF-16") + "<a>x</a>", unusable},
        {"UCS-2 declared in one-byte characters", Declaration("UCS-2") + "<a>x</a>", unusable},
        {"UTF-32 declared in one-byte characters", Declaration("UTF-32") + "<a>x</a>", unusable},
        {"declared in single quotes, after blanks", "<?xml  version = '1.0'\n encoding = 'EUC-JP' ?><a>\xC6\xFC</a>",
         "日"},
        {"a declaration cut short", "<?xml version=\"1.0\" encoding=\"EUC-JP", unusable},
        {"an encoding name XML does not allow", Declaration("EUC JP") + "<a>\xC6\xFC</a>", unusable},
        // Characters that take more room than their bytes: the decoded text is bounded.
        {"TSCII within the bound", Declaration("TSCII") + "<a>\x82</a>", "ஸ்ரீ"},
        {"TSCII past the bound",
         Declaration("TSCII") + "<a>" + std::string(DataFileCheck::MaxDecodedCharacters / 4 + 1, '\x82') + "</a>",
         "(error: 6)"},
    };
    ExpectRead(cases);
}

// What a character is cannot be left to guessing: a surrogate that pairs with nothing or a value
// beyond Unicode, a byte above 0x7F under any name of ASCII, and an encoding's name that is only
// the start of a known one each refuse the file, where a reading would change or lose characters.
TEST(DataFileCheckTest, TextsThatAreNoCharactersAreRefused)
{
    const std::string unusable = "(error: 1)";
    const std::string utf16le = Encoded("<a>", "UTF-16LE");
    const std::string utf16be = Encoded("<a>", "UTF-16BE");
    const std::string close16le = Encoded("</a>", "UTF-16LE");
    const std::string close16be = Encoded("</a>", "UTF-16BE");
    std::vector<Encoding> cases = {
        {"UTF-16LE, a high surrogate before a letter",
         "\xFF\xFE" + utf16le + std::string("\x00\xD8\x42\x00", 4) + close16le, unusable},
        {"UTF-16LE without a mark, a high surrogate before a letter",
         utf16le + std::string("\x00\xD8\x42\x00", 4) + close16le, unusable},
        {"UTF-16BE, a high surrogate before a letter",
         "\xFE\xFF" + utf16be + std::string("\xD8\x00\x00\x42", 4) + close16be, unusable},
        {"UTF-16BE without a mark, a high surrogate before markup", utf16be + std::string("\xDB\xFF", 2) + close16be,
         unusable},
        {"UTF-16LE, two high surrogates", utf16le + std::string("\x00\xD8\x00\xD8\x00\xDC", 6) + close16le, unusable},
        {"UTF-16LE, a low surrogate alone", utf16le + std::string("\x00\xDC", 2) + close16le, unusable},
        {"UTF-16LE, a surrogate pair", utf16le + std::string("\x3D\xD8\x00\xDE", 4) + close16le, "😀"},
        {"UTF-32LE, a value beyond Unicode", Encoded("\uFEFF<a>", "UTF-32LE") + std::string("\x00\x00\x11\x00", 4) +
             Encoded("</a>", "UTF-32LE"), unusable},
        {"UTF-32BE, a surrogate", Encoded("<a>", "UTF-32BE") + std::string("\x00\x00\xD8\x00", 4) +
             Encoded("</a>", "UTF-32BE"), unusable},
        {"UTF-8, a surrogate", "<a>\xED\xA0\x80</a>", unusable},
        {"UTF-8, a value beyond Unicode", "<a>\xF4\x90\x80\x80</a>", unusable},
        {"utf8, a surrogate", Declaration("utf8") + "<a>\xED\xA0\x80</a>", unusable},
        // The name must be one the converter knows as it is, not the start of one.
        {"windows-1252x", Declaration("windows-1252x") + "<a>caf\xE9</a>", unusable},
        {"CP1252abc", Declaration("CP1252abc") + "<a>caf\xE9</a>", unusable},
        {"ISO-8859-1x", Declaration("ISO-8859-1x") + "<a>caf\xE9</a>", unusable},
        {"ISO-8859-01", Declaration("ISO-8859-01") + "<a>caf\xE9</a>", unusable},
        {"cp1252", Declaration("cp1252") + "<a>caf\xE9</a>", "café"},
        {"a name only the toolkit knows", Declaration("euc_jp") + "<a>\xC6\xFC</a>", "日"},
    };
    // ASCII under every name, as the converter and the toolkit name it.
    for (const char* name : {"ASCII", "ANSI_X3.4-1968", "C", "POSIX", "US-ASCII", "us", "ISO646-US", "IBM367", "cp367",
                             "csASCII", "iso-ir-6", "ISO_646.irv:1991", "ascii", "posix"})
    {
        cases.push_back({name, Declaration(name) + "<a>caf\xC3\xA9</a>", unusable});
        cases.push_back({name, Declaration(name) + "<a>caf\xE9</a>", unusable});
    }
    for (const char* name : {"ASCII", "ANSI_X3.4-1968", "C", "POSIX", "us", "csASCII"})
        cases.push_back({name, Declaration(name) + "<a>cafe</a>", "cafe"});
    ExpectRead(cases);
}

// The labels Windows' XML writers put on their code pages (Shift_JIS on 932, GB2312 on 936, the
// EUC-KR family on 949) are read as those code pages, which the web's encoding standard reads them
// as too: a character of the code page beyond the labelled set reads as written.
TEST(DataFileCheckTest, LabelsAreReadAsWindowsCodePages)
{
    const Encoding cases[] = {
        {"Shift_JIS, code page 932", Declaration("Shift_JIS") + "<a>\x87\x40 \x93\xFA</a>", "① 日"},
        {"SJIS", Declaration("SJIS") + "<a>\x87\x40</a>", "①"},
        {"MS_Kanji", Declaration("MS_Kanji") + "<a>\xFA\x40</a>", "ⅰ"},
        {"csShiftJIS", Declaration("csShiftJIS") + "<a>\xED\x40</a>", "纊"},
        {"x-sjis", Declaration("x-sjis") + "<a>\x87\x40</a>", "①"},
        {"Shift_JIS written by iconv as code page 932", InEncoding("WINDOWS-31J", "Shift_JIS", "①～＼"),
         "①～＼"},
        {"GB2312, GBK", Declaration("GB2312") + "<a>\xE9\x46</a>", "镕"},
        {"GB2312, code page 936's euro", Declaration("GB2312") + "<a>\x80 5</a>", "€ 5"},
        {"GB2312, four bytes", InEncoding("GB18030", "GB2312", "𠀀 ḿ"), "𠀀 ḿ"},
        {"EUC-CN", Declaration("EUC-CN") + "<a>\xE9\x46</a>", "镕"},
        {"GBK, the euro", Declaration("GBK") + "<a>\x80</a>", "€"},
        {"GB18030, the euro", Declaration("GB18030") + "<a>\x80\xA2\xE3</a>", "€€"},
        {"GB2312 from iconv as GBK", InEncoding("GBK", "gb2312", "镕 血管"), "镕 血管"},
        {"EUC-KR, code page 949", Declaration("EUC-KR") + "<a>\x81\x41 \xB0\xA1</a>", "갂 가"},
        {"eucKR", Declaration("eucKR") + "<a>\x81\x41</a>", "갂"},
        {"ks_c_5601-1987", Declaration("ks_c_5601-1987") + "<a>\x81\x41</a>", "갂"},
        {"EUC-KR from iconv as code page 949", InEncoding("UHC", "EUC-KR", "갂똠 가"), "갂똠 가"},
        // Big5 is read as code page 950 already: its euro and box drawing.
        {"Big5, code page 950", Declaration("Big5") + "<a>\xA3\xE1\xF9\xF9</a>", "€═"},
    };
    ExpectRead(cases);
}

// UTF-7 is read whether the declaration's '<' is written as it is or in the encoding's base64,
// as the C library's converter writes it; only a declaration that names UTF-7 makes it so.
TEST(DataFileCheckTest, Utf7IsReadAsWritten)
{
    const std::string text = "Gefäß & <µm> 血管";
    const std::string escaped = "Gefäß &amp; &lt;µm&gt; 血管";
    const Encoding cases[] = {
        {"as iconv writes it", InEncoding("UTF-7", "UTF-7", escaped), text},
        {"as iconv writes it, with a mark", InEncoding("UTF-7", "UTF-7", escaped, "\uFEFF"), text},
        {"named utf7", InEncoding("UTF-7", "utf7", escaped), text},
        {"a literal '<'", Declaration("UTF-7") + "<a>Gef+AOQA3w-</a>", "Gefäß"},
        {"naming UTF-8", InEncoding("UTF-7", "UTF-8", escaped), "(error: 1)"},
        {"naming no encoding", Encoded("<?xml version=\"1.0\"?><a>x</a>", "UTF-7"), "(error: 1)"},
        {"no declaration", Encoded("<a>x</a>", "UTF-7"), "(error: 1)"},
        {"not UTF-7", "+ADw?xml version=\"1.0\" encoding=\"UTF-7\"?><a>\xE9</a>", "(error: 1)"},
    };
    ExpectRead(cases);
}

// TSCII writes up to four characters with one byte; the characters of the text decoded are
// counted exactly, wherever a byte's characters fall in the converter's output.
TEST(DataFileCheckTest, DecodedCharactersAreCountedExactly)
{
    // "<b>" and "</b>" around 600 bytes that are four characters each.
    const std::string element = "<b>" + std::string(600, '\x82') + "</b>";
    const size_t elementCharacters = 7 + 4 * 600;
    const std::string open = Declaration("TSCII") + "<a>";
    const std::string close = "</a>";
    const size_t fixed = open.size() + close.size();
    const size_t elements = (DataFileCheck::MaxDecodedCharacters - fixed) / elementCharacters;
    const size_t blanks = DataFileCheck::MaxDecodedCharacters - fixed - elements * elementCharacters;
    const std::string body = Repeat(element, elements);
    const Case cases[] = {
        {"at the bound", open + std::string(blanks, ' ') + body + close, DataFileCheck::Accepted},
        {"one past the bound", open + std::string(blanks + 1, ' ') + body + close, DataFileCheck::TooLarge},
        {"a byte's characters past the bound", open + std::string(blanks, ' ') + body + "\x82" + close,
         DataFileCheck::TooLarge},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Check(c.bytes), c.result);
    }
}

// A text that is not blank only is kept whole, as the file holds it, blanks before and after
// included. The toolkit's own loader drops a line end that starts a text (the parser hands it over
// as a piece of its own, and the loader drops blank pieces), but keeps blanks after it: the one
// pass keeps the description the user typed, and Save writes it back unchanged.
TEST(DataFileCheckTest, BlanksAroundATextAreKept)
{
    const struct
    {
        const char* file;
        const char* read;
        const char* toolkit;
    } cases[] = {
        {"<Description>\nRat aorta</Description>", "\nRat aorta", "Rat aorta"},
        {"<Description>\n  Rat aorta \n</Description>", "\n  Rat aorta \n", "  Rat aorta \n"},
        {"<Description>\r\n\tRat aorta</Description>", "\n\tRat aorta", "\tRat aorta"},
        {"<Description>  Rat aorta</Description>", "  Rat aorta", "  Rat aorta"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(TextRead(c.file), c.read);
        wxXmlDocument loaded;
        wxMemoryInputStream bytes(c.file, std::strlen(c.file));
        ASSERT_TRUE(loaded.Load(bytes, "UTF-8", 0));
        EXPECT_EQ(loaded.GetRoot()->GetNodeContent(), c.toolkit);
    }
}

// Whether the two trees hold the same nodes: kinds, names, contents and attributes in order.
void ExpectSameTree(const wxXmlNode* built, const wxXmlNode* loaded, const std::string& where)
{
    for (; built != nullptr && loaded != nullptr; built = built->GetNext(), loaded = loaded->GetNext())
    {
        const std::string at = where + "/" + loaded->GetName().ToStdString();
        SCOPED_TRACE(at);
        EXPECT_EQ(built->GetType(), loaded->GetType());
        EXPECT_EQ(built->GetName(), loaded->GetName());
        EXPECT_EQ(built->GetContent(), loaded->GetContent());
        const wxXmlAttribute* a = built->GetAttributes();
        const wxXmlAttribute* b = loaded->GetAttributes();
        for (; a != nullptr && b != nullptr; a = a->GetNext(), b = b->GetNext())
        {
            EXPECT_EQ(a->GetName(), b->GetName());
            EXPECT_EQ(a->GetValue(), b->GetValue());
        }
        EXPECT_TRUE(a == nullptr && b == nullptr) << "attribute lists of different length";
        ExpectSameTree(built->GetChildren(), loaded->GetChildren(), at);
    }
    EXPECT_TRUE(built == nullptr && loaded == nullptr) << where << ": different numbers of children";
}

// The document built holds what the toolkit's own loader built from the same bytes, for everything
// the readers look at: the comment before the chambers (which ends the run of chambers), sections,
// references, instructions, blank text dropped and text joined from its pieces. Where a text starts
// with a line end, the two differ (BlanksAroundATextAreKept), and in encodings the parser does not
// know, which the loader reads a byte at a time (EncodingsOfTheToolkitAreRead).
TEST(DataFileCheckTest, DocumentIsTheToolkits)
{
    const std::string corpus = std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/tests/")) +
                               "/fuzz/corpus/fuzz_chamber_xml/";
    std::vector<std::string> files = {
        WrittenFile(),
        "<?xml version=\"1.0\"?>\n<!-- before -->\n<?app a=\"1\"?>\n<Normalization>\n  <!-- chambers -->\n"
        "  <Chamber Chamber=\"1\" b='&lt;&amp;&#252;'>\n    <Settings><Description>a &amp; b &#x263A;\nline"
        "</Description><User><![CDATA[<raw> & ]]>tail</User><X><![CDATA[]]></X><Y> <![CDATA[ ]]> </Y>"
        "</Settings>\n  </Chamber>\n  <T>text <i/> more\n</T>\n</Normalization>\n<!-- after -->\n",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><Normalization><Chamber d=\"\xB1\">\xB1\xE9</Chamber>"
        "</Normalization>",
    };
    for (const char* name : {"four-chambers.xml", "one-chamber.xml"})
    {
        std::ifstream in(corpus + name, std::ios::binary);
        ASSERT_TRUE(in) << corpus + name;
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file.substr(0, 60));
        wxXmlDocument built;
        ASSERT_EQ(DataFileCheck::ReadBytes(file.data(), file.size(), built), DataFileCheck::Accepted);
        wxXmlDocument loaded;
        wxMemoryInputStream bytes(file.data(), file.size());
        ASSERT_TRUE(loaded.Load(bytes, "UTF-8", 0));
        ExpectSameTree(built.GetDocumentNode(), loaded.GetDocumentNode(), "");
    }
}

class DataFileCheckFileTest : public testing::Test
{
protected:
    void TearDown() override { std::filesystem::remove(path); }

    void Write(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

    DataFileCheck::Result Read()
    {
        wxXmlDocument document;
        return DataFileCheck::ReadFile(path, document);
    }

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
    EXPECT_EQ(Read(), DataFileCheck::Accepted);

    Write(open + std::string(fill % value.size() + 1, ' ') + Repeat(value, fill / value.size()) + close);
    EXPECT_EQ(Read(), DataFileCheck::TooLarge);

    // A sparse file: its holes would read as bytes of zero, which are no XML at all.
    Write(open);
    std::filesystem::resize_file(path, 200u * 1024 * 1024);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Read(), DataFileCheck::TooLarge);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(50));

    std::filesystem::remove(path);
    EXPECT_EQ(Read(), DataFileCheck::Unusable);
}

// Only a plain file is read: a pipe with no writer would block Open for ever, a folder reads as
// nothing. Both are unusable at once.
TEST_F(DataFileCheckFileTest, OnlyAPlainFileIsRead)
{
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Read(), DataFileCheck::Unusable);
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_EQ(Read(), DataFileCheck::Unusable);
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
        EXPECT_EQ(Read(), c.result);
    }
}

// A description saved by the toolkit's writer as the program saves it, then converted by the
// iconv tool into an encoding whose declaration names it, opens with the description as typed.
TEST_F(DataFileCheckFileTest, FilesConvertedByIconvReadBack)
{
    const struct
    {
        const char* tool;
        const char* declared;
        const char* description;
    } cases[] = {
        {"TSCII", "TSCII", "ஸ்ரீ"},
        {"UTF-7", "UTF-7", "Gefäß <5 µm> & 血管"},
        {"WINDOWS-31J", "Shift_JIS", "① 血管 ～"},
        {"GBK", "GB2312", "镕 血管"},
        {"UHC", "EUC-KR", "갂 혈관"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tool);
        const std::string description = Repeat(c.description, std::string(c.tool) == "TSCII" ? 100 : 1);
        auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Normalization");
        auto* chamber = new wxXmlNode(root, wxXML_ELEMENT_NODE, "Chamber");
        auto* settings = new wxXmlNode(chamber, wxXML_ELEMENT_NODE, "Settings");
        auto* element = new wxXmlNode(settings, wxXML_ELEMENT_NODE, "Description");
        new wxXmlNode(element, wxXML_TEXT_NODE, "", wxString::FromUTF8(description));
        wxXmlDocument saved;
        saved.SetRoot(root);
        wxStringOutputStream out(nullptr, wxConvUTF8);
        ASSERT_TRUE(saved.Save(out, 2));
        std::string utf8 = out.GetString().ToStdString(wxConvUTF8);
        const std::string declaration = "encoding=\"UTF-8\"";
        ASSERT_NE(utf8.find(declaration), std::string::npos);
        utf8.replace(utf8.find(declaration), declaration.size(), "encoding=\"" + std::string(c.declared) + "\"");
        Write(utf8);
        const std::string converted = path + ".converted";
        const auto run = RunCommand("iconv -f UTF-8 -t " + std::string(c.tool) + " '" + path + "' > '" + converted +
                                    "' && mv '" + converted + "' '" + path + "'");
        ASSERT_TRUE(run.first) << run.second;
        wxXmlDocument document;
        ASSERT_EQ(DataFileCheck::ReadFile(path, document), DataFileCheck::Accepted);
        const wxXmlNode* read = document.GetRoot()->GetChildren()->GetChildren()->GetChildren();
        EXPECT_EQ(read->GetNodeContent().ToStdString(wxConvUTF8), description);
    }
}
} // namespace
