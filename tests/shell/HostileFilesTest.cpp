// File > Open of files made to hurt: deep nesting, huge values, a huge file, shapes that cost the
// toolkit's own loader far more than their size. Each is refused with its own code within a
// fraction of a second and without touching a page, or opens; a file at the bounds still opens, and
// so does a file in an encoding the toolkit reads.
#include "ModalTesting.h"
#include "ShellFixture.h"

#include "CommandOutput.h"
#include "DataFileCheck.h"
#include "Encoded.h"
#include "Repeat.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace
{
// Four sound chambers, then what follows.
std::string FourChambersThen(const std::string& rest)
{
    std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Normalization>\n";
    for (int chamber = 1; chamber <= 4; ++chamber)
        file += ChamberFixture(chamber).ToStdString() + "\n";
    return file + rest + "</Normalization>\n";
}

// The first chamber with the description given, then three sound chambers.
std::string DescribedAs(const std::string& description)
{
    std::string first = ChamberFixture(1).ToStdString();
    const std::string old = "<Description>rat 1</Description>";
    first.replace(first.find(old), old.size(), "<Description>" + description + "</Description>");
    std::string file = "<Normalization>" + first;
    for (int chamber = 2; chamber <= 4; ++chamber)
        file += ChamberFixture(chamber).ToStdString();
    return file + "</Normalization>";
}

class HostileFilesTest : public FolderFrameTest
{
protected:
    void SetUp() override
    {
        FolderFrameTest::SetUp();
        for (size_t i = 0; i < 4; ++i)
        {
            FillPage(i);
            Page(i)->SetModified(false);
        }
    }

    void Open(const wxString& path) { wxTEST_DIALOG(Command(ID_OPEN), ExpectFile(path)); }

    // What a refused Open must leave alone: every page's points, description and name, and the title.
    std::vector<std::string> Pages()
    {
        std::vector<std::string> state;
        for (size_t i = 0; i < 4; ++i)
        {
            const Calculation& calculation = *Page(i)->GetCalculation();
            state.push_back(std::to_string(calculation.m_X0) + " " + std::to_string(calculation.m_Readings.size()) +
                            " " + Page(i)->GetConfiguration().description.ToStdString() + " " +
                            Page(i)->GetFileName().ToStdString());
        }
        state.push_back(frame->GetTitle().ToStdString());
        return state;
    }
};

struct Hostile
{
    const char* name;
    std::function<void(std::FILE*)> write;
    int code;
};

void Put(std::FILE* file, const std::string& bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), file);
}

// Each of these is refused before it is built in full: built whole, a million nested elements
// overflow the stack when the document is freed, a million elements take most of a second and
// 170 MB, a value of several megabytes takes minutes, and a file of 200 MB holds the window frozen
// while taking gigabytes of memory.
TEST_F(HostileFilesTest, RefusedQuicklyWithTheirCode)
{
    const size_t MiB = 1024 * 1024;
    const Hostile files[] = {
        {"a million nested elements",
         [](std::FILE* f) { Put(f, FourChambersThen("<x>" + Repeat("<a>", 1000000) + Repeat("</a>", 1000000) + "</x>")); },
         DataFileCheck::TooLarge},
        {"200,000 nested elements in under 1.5 MB",
         [](std::FILE* f) { Put(f, FourChambersThen(Repeat("<a>", 200000) + Repeat("</a>", 200000))); },
         DataFileCheck::TooDeep},
        {"a million empty elements in 4 MB", [](std::FILE* f) { Put(f, FourChambersThen(Repeat("<a/>", 1000000))); },
         DataFileCheck::TooManyElements},
        {"a description of 1 MB", [&](std::FILE* f) { Put(f, DescribedAs(std::string(MiB, 'd'))); },
         DataFileCheck::ValueTooLong},
        {"a description of 1 MB in lines",
         [&](std::FILE* f) { Put(f, DescribedAs(Repeat(std::string(63, 'd') + "\n", MiB / 64))); },
         DataFileCheck::ValueTooLong},
        {"a description of 5 MB", [&](std::FILE* f) { Put(f, DescribedAs(std::string(5 * MiB, 'd'))); },
         DataFileCheck::TooLarge},
        {"an attribute value of 1 MB",
         [&](std::FILE* f) { Put(f, FourChambersThen("<x v=\"" + std::string(MiB, 'v') + "\"/>")); },
         DataFileCheck::ValueTooLong},
        {"an attribute value of 8 MB",
         [&](std::FILE* f) { Put(f, FourChambersThen("<x v=\"" + std::string(8 * MiB, 'v') + "\"/>")); },
         DataFileCheck::TooLarge},
        {"200 MB of readings",
         [&](std::FILE* f) {
             Put(f, "<Normalization>" + ChamberFixture(1).ToStdString() + "<Chamber><Readings>");
             const std::string block = Repeat("<Reading><Micrometer>1500</Micrometer><Force>7.25</Force>"
                                              "<ERTP>0.00</ERTP><IC>0.00</IC><RestingWallTension>0.00"
                                              "</RestingWallTension></Reading>\n",
                                              1000);
             for (size_t written = 0; written < 200 * MiB; written += block.size())
                 Put(f, block);
             Put(f, "</Readings></Chamber></Normalization>");
         },
         DataFileCheck::TooLarge},
    };
    const std::vector<std::string> before = Pages();
    for (const Hostile& hostile : files)
    {
        SCOPED_TRACE(hostile.name);
        const wxString path = PathOf("hostile.xml");
        {
            std::FILE* file = std::fopen(path.fn_str(), "wb");
            ASSERT_NE(file, nullptr);
            hostile.write(file);
            ASSERT_EQ(std::fclose(file), 0);
        }
        MessageSeen seen;
        const auto started = std::chrono::steady_clock::now();
        wxTEST_DIALOG(Command(ID_OPEN), ExpectFile(path), ExpectMessage(wxOK, &seen));
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(seen.message,
                  wxString::Format("The normalization data file could not be imported (error: %d)", hostile.code));
        EXPECT_LT(took, std::chrono::milliseconds(500));
        RecordProperty(std::string("refuse_ms_") + std::to_string(&hostile - files),
                       static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        EXPECT_EQ(Pages(), before);
        wxRemoveFile(path);
    }
}

// The first chamber's attributes: count of them, each with its own name.
std::string Attributes(size_t count)
{
    std::string attributes;
    for (size_t i = 0; i < count; ++i)
        attributes += " a" + std::to_string(i) + "=\"1\"";
    return attributes;
}

std::string Declared(const std::string& encoding, const std::string& file)
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n" + file;
}

// A description of characters of one to four bytes in UTF-8.
const std::string Mixed = "Gefäß 5 µm € 血管 😀";

struct Shape
{
    const char* name;
    std::string bytes;
    int code;
    // The first chamber's description when the file opens (code 0).
    wxString description;
};

// Files within every bound that the toolkit's loader reads slowly, wrongly or not at all: the
// definitions of a document type (default attributes on many elements, entities in attribute
// values) would build gigabytes, and many attributes on one element or a text in many pieces
// would freeze Open for seconds to minutes. Each is answered in proportion to its size. A file in
// any encoding the toolkit has a converter for opens with its text as written, characters of
// three and four bytes included; bytes that are no text in the encoding refuse the file.
TEST_F(HostileFilesTest, ShapesWithinTheBoundsAreAnswered)
{
    std::string defaults = "<!DOCTYPE Normalization [<!ATTLIST x";
    for (int i = 0; i < 5000; ++i)
        defaults += " a" + std::to_string(i) + " CDATA \"v\"";
    defaults += ">]>\n";
    const Shape shapes[] = {
        {"windows-1252 with an undefined byte", Declared("windows-1252", DescribedAs("rat \x80\x81")),
         DataFileCheck::Unusable, ""},
        {"windows-1252", Declared("windows-1252", DescribedAs("rat \x80 \xE9")), 0, wxString::FromUTF8("rat € é")},
        {"Shift_JIS", Declared("Shift_JIS", DescribedAs("\x83\x89\x83\x62\x83\x67 1")), 0,
         wxString::FromUTF8("ラット 1")},
        {"Shift_JIS with a character cut off before markup", Declared("Shift_JIS", DescribedAs("rat \x81")),
         DataFileCheck::Unusable, ""},
        {"UTF-8 spelled utf8", Declared("utf8", DescribedAs(Mixed)), 0, wxString::FromUTF8(Mixed)},
        {"EUC-JP of three bytes", Declared("EUC-JP", DescribedAs("\x8F\xB0\xA1")), 0, wxString::FromUTF8("丂")},
        {"UTF-32 with its mark", Encoded("\uFEFF" + Declared("UTF-32", DescribedAs(Mixed)), "UTF-32LE"), 0,
         wxString::FromUTF8(Mixed)},
        {"IBM037", Encoded(Declared("IBM037", DescribedAs("Gefäß 5 µm")), "IBM037"), 0,
         wxString::FromUTF8("Gefäß 5 µm")},
        {"a description of 9000 blank lines", DescribedAs(Repeat("\n", 9000)), 0, ""},
        {"default attributes on many elements", defaults + FourChambersThen(Repeat("<x/>", 5000)),
         DataFileCheck::DocumentTypeDefinition, ""},
        {"attribute values of entities",
         "<!DOCTYPE Normalization [<!ENTITY e \"" + std::string(8000, 'e') + "\">]>\n" +
             FourChambersThen("<x v=\"" + Repeat("&e;", 2000) + "\"/>"),
         DataFileCheck::DocumentTypeDefinition, ""},
        {"50,000 attributes on one element", FourChambersThen("<x" + Attributes(50000) + "/>"), 0, "rat 1"},
        {"340,000 attributes on one element, 4 MB", FourChambersThen("<x" + Attributes(340000) + "/>"), 0, "rat 1"},
        {"texts in 4096 pieces each, 4 MB",
         FourChambersThen(Repeat("<t>" + Repeat("a\n", 4096) + "</t>", 500)), 0, "rat 1"},
    };
    const wxString path = PathOf("shape.xml");
    for (const Shape& shape : shapes)
    {
        SCOPED_TRACE(shape.name);
        ASSERT_LE(shape.bytes.size(), DataFileCheck::MaxFileSize);
        {
            std::FILE* file = std::fopen(path.fn_str(), "wb");
            ASSERT_NE(file, nullptr);
            Put(file, shape.bytes);
            ASSERT_EQ(std::fclose(file), 0);
        }
        Command(ID_NEW);
        for (size_t i = 0; i < 4; ++i)
        {
            FillPage(i);
            Page(i)->SetModified(false);
        }
        const std::vector<std::string> before = Pages();
        if (shape.code == 0)
        {
            Open(path);
            EXPECT_EQ(Page(0)->GetConfiguration().description, shape.description);
            EXPECT_EQ(Page(0)->GetCalculation()->m_Readings.size(), 3u);
            EXPECT_EQ(Page(3)->GetConfiguration().description, "rat 4");
            EXPECT_EQ(frame->GetTitle(), "Vantrel - shape");
            continue;
        }
        MessageSeen seen;
        wxTEST_DIALOG(Command(ID_OPEN), ExpectFile(path), ExpectMessage(wxOK, &seen));
        EXPECT_EQ(seen.message,
                  wxString::Format("The normalization data file could not be imported (error: %d)", shape.code));
        EXPECT_EQ(Pages(), before);
    }
    wxRemoveFile(path);
}

// What a file in a multibyte encoding holds is what Save writes: a description of characters of
// two, three and four bytes a character, and one that starts with a line end, read back from the
// saved file by a second parser.
TEST_F(HostileFilesTest, TextOfAnyEncodingIsSavedAsRead)
{
    const struct
    {
        const char* name;
        std::string bytes;
        std::string description;
    } files[] = {
        {"GB18030", Encoded(Declared("GB18030", DescribedAs(Mixed)), "GB18030"), Mixed},
        {"EUC-JP", Declared("EUC-JP", DescribedAs("\x8F\xB0\xA1 \xC6\xFC")), "丂 日"},
        {"a line end first", DescribedAs("\nRat aorta"), "\nRat aorta"},
    };
    const wxString opened = PathOf("opened.xml");
    const wxString saved = PathOf("saved.xml");
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.name);
        {
            std::FILE* out = std::fopen(opened.fn_str(), "wb");
            ASSERT_NE(out, nullptr);
            Put(out, file.bytes);
            ASSERT_EQ(std::fclose(out), 0);
        }
        Command(ID_NEW);
        Open(opened);
        EXPECT_EQ(Page(0)->GetConfiguration().description, wxString::FromUTF8(file.description));
        if (wxFileExists(saved))
            wxRemoveFile(saved);
        wxTEST_DIALOG(Command(ID_SAVE), ExpectFile(saved));
        EXPECT_EQ(XPath(saved.ToStdString(), "string(/Normalization/Chamber[1]/Settings/Description)"),
                  file.description);
    }
}

// A file at every bound at once opens as any other: the longest description, the deepest nesting
// (in an element the loader does not know) and the longest attribute value.
TEST_F(HostileFilesTest, FileAtTheBoundsOpens)
{
    const std::string description(DataFileCheck::MaxValueLength, 'd');
    // Normalization and Chamber hold the rest of the nesting.
    const std::string nested = Repeat("<a>", DataFileCheck::MaxDepth - 2) + Repeat("</a>", DataFileCheck::MaxDepth - 2);
    std::string file = DescribedAs(description);
    file.insert(file.find("</Chamber>"), nested + "<b v=\"" + std::string(DataFileCheck::MaxValueLength, 'v') + "\"/>");
    const wxString path = PathOf("bounds.xml");
    {
        std::FILE* out = std::fopen(path.fn_str(), "wb");
        ASSERT_NE(out, nullptr);
        Put(out, file);
        ASSERT_EQ(std::fclose(out), 0);
    }
    Command(ID_NEW);
    Open(path);
    EXPECT_EQ(Page(0)->GetConfiguration().description, description);
    EXPECT_EQ(Page(0)->GetCalculation()->m_Readings.size(), 3u);
    EXPECT_EQ(Page(3)->GetConfiguration().description, "rat 4");
    EXPECT_EQ(frame->GetTitle(), "Vantrel - bounds");
}
} // namespace
