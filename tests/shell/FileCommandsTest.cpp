// File > Save, Open and the exports through the real dialogs' answers: the data file read back
// with xmllint, the load error codes, and no data lost when a write or a replacement fails.
#include "ChangeReading.h"
#include "CommandOutput.h"
#include "FileSizeLimit.h"
#include "ModalTesting.h"
#include "ShellFixture.h"

#include "ChamberXml.h"
#include "Configuration.h"
#include "DataFileCheck.h"

#include <wx/datetime.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/sstream.h>
#include <wx/textctrl.h>
#include <wx/xml/xml.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// One chamber's element as the page writes it, to compare pages by content.
wxString ChamberXml(QelNormTab* page)
{
    wxXmlDocument document;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Chamber");
    document.SetRoot(root);
    page->SaveToXml(root);
    wxStringOutputStream out;
    document.Save(out);
    return out.GetString();
}

// Output of a shell command, and whether it succeeded.
wxString ReadText(const wxString& path)
{
    wxString text;
    wxFFile(path).ReadAll(&text);
    return text;
}

void WriteText(const wxString& path, const wxString& text)
{
    wxFFile file(path, "w");
    ASSERT_TRUE(file.IsOpened()) << path;
    file.Write(text);
}

class FileCommandsTest : public FolderFrameTest
{
protected:
    // Gives every page distinct data through its own element reader and marks it unsaved.
    // Fills every page; modified false: as if just saved, so that Open asks nothing.
    void FillPages(bool modified = true)
    {
        for (size_t i = 0; i < 4; ++i)
        {
            FillPage(i);
            Page(i)->SetModified(modified);
        }
    }
    void Open(const wxString& path) { wxTEST_DIALOG(Command(ID_OPEN), ExpectFile(path)); }
    static wxTextCtrl* DescriptionField(QelNormTab* page)
    {
        return DescriptionOrUserField(page, InfoField::Description);
    }
    static wxTextCtrl* UserField(QelNormTab* page) { return DescriptionOrUserField(page, InfoField::User); }
    // The focus leaves the field, as a click elsewhere makes it.
    static void Leave(wxWindow* window)
    {
        wxFocusEvent event(wxEVT_KILL_FOCUS, window->GetId());
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }
};

// Four chambers saved and opened again come back as they were, in a file that a second parser
// reads as the data file: root "Normalization" with its time stamp and four "Chamber" children.
TEST_F(FileCommandsTest, SaveThenOpenRoundTripsFourChambers)
{
    FillPages();
    std::vector<wxString> before;
    for (size_t i = 0; i < 4; ++i)
        before.push_back(ChamberXml(Page(i)));

    const wxString path = PathOf("rat7.xml");
    FileDialogSeen dialog;
    wxTEST_DIALOG(Command(ID_SAVE), ExpectFile(path, &dialog));
    EXPECT_EQ(dialog.message, "Save normalization data to file");
    EXPECT_EQ(dialog.wildcard, "XML files (*.xml|*.xml");
    EXPECT_TRUE(dialog.style & wxFD_SAVE);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(Page(i)->IsModified()) << i;
    EXPECT_EQ(frame->GetTitle(), "Vantrel") << "saving does not name the pages";

    const auto lint = RunCommand("xmllint --noout '" + path.ToStdString() + "'");
    EXPECT_TRUE(lint.first) << lint.second;
    EXPECT_EQ(XPath(path.ToStdString(), "name(/*)"), "Normalization");
    EXPECT_EQ(XPath(path.ToStdString(), "count(/Normalization/*)"), "4");
    EXPECT_EQ(XPath(path.ToStdString(), "count(/Normalization/Chamber)"), "4");
    wxDateTime stamp;
    const wxString written = XPath(path.ToStdString(), "string(/Normalization/@DateTime)");
    wxString::const_iterator end;
    EXPECT_TRUE(stamp.ParseFormat(written, "%Y-%m-%d %H:%M:%S", &end) && end == written.end()) << written;
    EXPECT_EQ(written.length(), 19u) << written;
    const wxString text = ReadText(path);
    EXPECT_TRUE(text.Contains("\n  <Chamber")) << "children indented by 2";
    EXPECT_FALSE(text.Contains("\n   <Chamber"));

    {
        GTestModalHook noDialog(__FILE__, __LINE__, ""); // nothing unsaved: no question
        Command(ID_NEW);
    }
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NE(ChamberXml(Page(i)), before[i]) << "New must have cleared page " << i;

    Notebook()->SetSelection(1);
    Open(path);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ChamberXml(Page(i)), before[i]) << i;
        EXPECT_EQ(Page(i)->GetFileName(), "rat7");
    }
    EXPECT_EQ(frame->GetTitle(), "Vantrel - rat7");
}

// A file with one chamber goes to the page shown at that moment; the others keep data and names.
TEST_F(FileCommandsTest, OpenOfOneChamberFillsOnlyTheCurrentPage)
{
    FillPages(false);
    std::vector<wxString> before;
    for (size_t i = 0; i < 4; ++i)
        before.push_back(ChamberXml(Page(i)));
    const wxString path = PathOf("single.xml");
    WriteText(path, "<Normalization DateTime=\"2024-01-02 03:04:05\">" + ChamberFixture(4) + "</Normalization>");
    Notebook()->SetSelection(2);
    Open(path);
    wxString expected = before[3];
    expected.Replace("Chamber=\"4\"", "Chamber=\"3\""); // the page writes its own number
    EXPECT_EQ(ChamberXml(Page(2)), expected);
    EXPECT_EQ(Page(2)->GetFileName(), "single");
    for (size_t i : {0u, 1u, 3u})
    {
        EXPECT_EQ(ChamberXml(Page(i)), before[i]) << i;
        EXPECT_EQ(Page(i)->GetFileName(), "") << i;
    }
    EXPECT_EQ(frame->GetTitle(), "Vantrel - single");
}

// Only the leading run of "Chamber" elements are chambers; what follows reaches no page.
TEST_F(FileCommandsTest, NodesAfterTheChamberRunReachNoPage)
{
    FillPages(false);
    const wxString third = ChamberXml(Page(2));
    const wxString path = PathOf("mixed.xml");
    WriteText(path, "<Normalization>" + ChamberFixture(4) + ChamberFixture(3) + "<Notes Value=\"x\"/>" +
                        ChamberFixture(1) + "</Normalization>");
    Open(path);
    EXPECT_EQ(Page(0)->GetFileName(), "mixed");
    EXPECT_EQ(Page(1)->GetFileName(), "mixed");
    EXPECT_EQ(Page(2)->GetFileName(), "");
    EXPECT_EQ(ChamberXml(Page(2)), third);
}

struct LoadCase
{
    const char* content;
    int code;
};

// Unusable files are refused with their code and touch no page.
TEST_F(FileCommandsTest, UnusableFilesGiveTheirErrorCode)
{
    const LoadCase cases[] = {
        {"this is not XML", 1},
        {"<Normalization><Chamber>", 1},
        {"<Experiment><Chamber/></Experiment>", 3},
        {"<Normalization/>", 4},
        {"<Normalization><Notes/><Chamber/></Normalization>", 4},
    };
    FillPages(false);
    const wxString first = ChamberXml(Page(0));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.content);
        const wxString path = PathOf("bad.xml");
        WriteText(path, c.content);
        MessageSeen seen;
        wxTEST_DIALOG(Command(ID_OPEN), ExpectFile(path), ExpectMessage(wxOK, &seen));
        EXPECT_EQ(seen.message, wxString::Format("The normalization data file could not be imported (error: %d)", c.code));
        EXPECT_EQ(ChamberXml(Page(0)), first);
        EXPECT_EQ(Page(0)->GetFileName(), "");
        EXPECT_EQ(frame->GetTitle(), "Vantrel");
    }
}

// Open with unsaved data asks first; No ends the command before any file dialog.
TEST_F(FileCommandsTest, OpenAsksAboutUnsavedData)
{
    Page(2)->SetModified(true);
    MessageSeen seen;
    wxTEST_DIALOG(Command(ID_OPEN), ExpectMessage(wxNO, &seen));
    EXPECT_EQ(seen.caption, "Load file");
    EXPECT_EQ(seen.message, "There are unsaved data. Are you sure you want to continue?");
    EXPECT_TRUE(Page(2)->IsModified());
}

// A file gone between choosing and opening it: the message says so, and no page is touched.
TEST_F(FileCommandsTest, OpenOfAMissingFileSaysSo)
{
    FillPages(false);
    const wxString first = ChamberXml(Page(0));
    const wxString path = PathOf("gone.xml");
    WriteText(path, "<Normalization>" + ChamberFixture(2) + "</Normalization>");
    MessageSeen seen;
    wxTEST_DIALOG(Command(ID_OPEN), ExpectFile(path).Then([&] { wxRemoveFile(path); }), ExpectMessage(wxOK, &seen));
    EXPECT_EQ(seen.message, "The normalization data file does not exists");
    EXPECT_EQ(seen.caption, wxMessageBoxCaptionStr);
    EXPECT_EQ(ChamberXml(Page(0)), first);
    EXPECT_EQ(Page(0)->GetFileName(), "");
    EXPECT_EQ(frame->GetTitle(), "Vantrel");
}

// The settings the calculation works with, and those the page's settings panel shows.
struct ShownAndUsed
{
    double tissueLength, targetPressure, factor, wireDiameter;
};

ShownAndUsed Shown(QelNormTab* page)
{
    const auto value = [page](int id) {
        double number = 0.0;
        auto* field = wxDynamicCast(page->FindWindow(id), wxTextCtrl);
        if (field && !field->GetValue().empty())
            field->GetValue().ToCDouble(&number);
        return number;
    };
    return {value(501), value(502), value(503), value(504)};
}

ShownAndUsed Used(QelNormTab* page)
{
    const Calculation& c = *page->GetCalculation();
    return {c.m_TensionDivisor / 2, c.m_TargetPressure, c.m_NormalizationFactor, c.m_WireDiameter};
}

void ExpectSame(const ShownAndUsed& shown, const ShownAndUsed& used)
{
    EXPECT_NEAR(used.tissueLength, shown.tissueLength, 1e-9);
    EXPECT_NEAR(used.targetPressure, shown.targetPressure, 1e-9);
    EXPECT_NEAR(used.factor, shown.factor, 1e-9);
    EXPECT_NEAR(used.wireDiameter, shown.wireDiameter, 1e-9);
}

// Answers the hand-entry dialog with a zero point.
class ExpectZeroPoint : public wxExpectModalBase<ChangeReading, ExpectZeroPoint>
{
protected:
    int OnInvoked(ChangeReading* dialog) const override
    {
        dialog->micrometer = 1000;
        dialog->force = 0.5;
        return wxID_OK;
    }
};

// File > New after File > Open went on computing with the data file's settings while the panel
// showed the chamber's own: a zero point then got the file's IC0 (514.16 for a 100 µm wire).
TEST_F(FileCommandsTest, AfterOpenAndNewTheCalculationUsesTheSettingsShown)
{
    const wxString path = PathOf("wide-wire.xml");
    WriteText(path, "<Normalization><Chamber Chamber=\"1\"><Settings><Description>d</Description><User>u</User>"
                    "<DelayTime>3</DelayTime><EyePiece>3.00</EyePiece><IC>0.80</IC>"
                    "<WireOrPinDiameter>100.00</WireOrPinDiameter><TargetPressure>5.00</TargetPressure></Settings>"
                    "<Readings><Reading><Micrometer>900</Micrometer><Force>0.10</Force></Reading></Readings>"
                    "</Chamber></Normalization>");
    Notebook()->SetSelection(0);
    QelNormTab* page = Page(0);
    const ShownAndUsed own = Shown(page);
    ASSERT_EQ(own.wireDiameter, 40) << "the chamber's own settings are the defaults";

    Open(path);
    EXPECT_EQ(Shown(page).wireDiameter, 100);
    EXPECT_EQ(Shown(page).tissueLength, 3);
    EXPECT_EQ(Shown(page).targetPressure, 5);
    ExpectSame(Shown(page), Used(page));
    EXPECT_EQ(page->GetCalculation()->m_X0, 900);
    EXPECT_NEAR(page->GetCalculation()->m_IC0, 514.16, 0.005);

    {
        GTestModalHook noDialog(__FILE__, __LINE__, ""); // nothing unsaved: no question
        Command(ID_NEW);
    }
    EXPECT_EQ(Shown(page).wireDiameter, 40);
    ExpectSame(Shown(page), Used(page));

    wxTEST_DIALOG(Command(ID_ADD_MANUAL_READING), ExpectZeroPoint());
    ASSERT_TRUE(page->GetCalculation()->HasZeroPoint());
    auto* grid = wxDynamicCast(page->FindWindow(ID_READINGS_GRID), wxGrid);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCellValue(0, 1), "205.66");
    ExpectSame(Shown(page), Used(page));
}

// Answering the overwrite question: No keeps the old file, Yes replaces it.
TEST_F(FileCommandsTest, OverwriteQuestionGuardsAnExistingFile)
{
    FillPages();
    const wxString path = PathOf("existing.xml");
    WriteText(path, "old");
    MessageSeen seen;
    wxTEST_DIALOG(Command(ID_SAVE), ExpectFile(path), ExpectMessage(wxNO, &seen));
    EXPECT_EQ(seen.caption, "Overwrite existing file");
    EXPECT_EQ(seen.message, "The export file already exists. Do you want to overwrite it ?");
    EXPECT_TRUE(seen.style & wxICON_QUESTION);
    EXPECT_EQ(ReadText(path), "old");
    EXPECT_TRUE(Page(0)->IsModified());

    wxTEST_DIALOG(Command(ID_SAVE), ExpectFile(path), ExpectMessage(wxYES));
    EXPECT_EQ(XPath(path.ToStdString(), "count(/Normalization/Chamber)"), "4");
    EXPECT_FALSE(Page(0)->IsModified());
}

// A save that fails must not clear the unsaved flags, or the program would close without a
// question and lose the data: it says so, naming the file, and the data stay unsaved.
TEST_F(FileCommandsTest, FailedSaveSaysSoAndKeepsTheDataUnsaved)
{
    FillPages();
    const wxString path = PathOf("vanished/rat7.xml");
    ASSERT_TRUE(wxMkdir(PathOf("vanished")));
    MessageSeen seen;
    wxTEST_DIALOG(Command(ID_SAVE), ExpectFile(path).Then([&] { wxRmdir(PathOf("vanished")); }),
                  ExpectMessage(wxOK, &seen));
    EXPECT_TRUE(seen.message.Contains(path)) << seen.message;
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(Page(i)->IsModified()) << i;
    wxTEST_DIALOG(frame->Close(), ExpectMessage(wxNO));
    PumpUntil([] { return false; }, 50);
    EXPECT_TRUE(frame);
}

// A write cut short (here by a file-size limit, as by a full disk) leaves the old file whole.
TEST_F(FileCommandsTest, FailedSaveOverAnExistingFileKeepsTheOldFile)
{
    FillPages();
    const wxString path = PathOf("kept.xml");
    const wxString old = "<Normalization>" + ChamberFixture(1) + "</Normalization>";
    WriteText(path, old);

    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    MessageSeen seen;
    wxTEST_DIALOG(Command(ID_SAVE), ExpectFile(path), ExpectMessage(wxYES), ExpectMessage(wxOK, &seen));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(seen.message.Contains(path)) << seen.message;
    EXPECT_EQ(ReadText(path), old);
    EXPECT_TRUE(Page(0)->IsModified());
    wxArrayString entries;
    wxDir::GetAllFiles(folder, &entries, "", wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_EQ(entries.size(), 1u) << "no temporary left behind";
}

// What stands at the path cannot be replaced (a folder): the old message, and nothing is lost.
TEST_F(FileCommandsTest, UnreplaceableTargetIsReported)
{
    FillPages();
    const wxString path = PathOf("taken.xml");
    ASSERT_TRUE(wxMkdir(path));
    WriteText(path + "/inside", "keep");
    MessageSeen seen;
    wxTEST_DIALOG(Command(ID_SAVE), ExpectFile(path), ExpectMessage(wxYES), ExpectMessage(wxOK, &seen));
    EXPECT_EQ(seen.message,
              "The export file could not be deleted. Please delete it manually or try a different filename");
    EXPECT_EQ(ReadText(path + "/inside"), "keep");
    EXPECT_TRUE(Page(0)->IsModified());
}

struct ExportCase
{
    int id;
    const char* name;
    const char* wildcard;
};

// The exports write the current page's file, replacing an old one, and say how it went.
TEST_F(FileCommandsTest, ExportsReportTheirResult)
{
    const ExportCase cases[] = {{ID_EXPORT_CSV, "table.csv", "CSV files (*.csv|*.csv"},
                                {ID_EXPORT_PDF, "report.pdf", "PDF files (*.pdf|*.pdf"}};
    FillPages();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxString path = PathOf(c.name);
        WriteText(path, "old");
        FileDialogSeen dialog;
        MessageSeen seen;
        wxTEST_DIALOG(Command(c.id), ExpectFile(path, &dialog), ExpectMessage(wxYES), ExpectMessage(wxOK, &seen));
        EXPECT_EQ(dialog.wildcard, c.wildcard);
        EXPECT_EQ(seen.caption, "Normalization export");
        EXPECT_EQ(seen.message, "Exported normalization data to " + path);
        EXPECT_TRUE(seen.style & wxICON_INFORMATION);
        EXPECT_NE(ReadText(path), "old");

        // A file-size limit of 16 bytes (as a full disk) left a 16-byte table, reported as exported.
        const wxString written = ReadText(path);
        {
            FileSizeLimit full;
            wxTEST_DIALOG(Command(c.id), ExpectFile(path), ExpectMessage(wxYES), ExpectMessage(wxOK, &seen));
        }
        EXPECT_EQ(seen.message, "Export failed with error code 1");
        EXPECT_EQ(ReadText(path), written) << "the file written before must stay whole";

        const wxString lost = PathOf("vanished/") + c.name;
        ASSERT_TRUE(wxMkdir(PathOf("vanished")));
        wxTEST_DIALOG(Command(c.id), ExpectFile(lost).Then([&] { wxRmdir(PathOf("vanished")); }),
                      ExpectMessage(wxOK, &seen));
        EXPECT_EQ(seen.message, "Export failed with error code 1");
        EXPECT_FALSE(wxFileName::Exists(lost));
    }
}

// Files of a folder, hidden ones included: a temporary left behind shows here.
size_t FilesIn(const wxString& folder)
{
    wxArrayString entries;
    wxDir::GetAllFiles(folder, &entries, "", wxDIR_FILES | wxDIR_HIDDEN);
    return entries.size();
}

// A Description or User holding a character that XML 1.0 does not allow (a vertical tab comes
// with text pasted from a word processor) must not be written as it is, or Open would refuse the
// saved file with error 1: such characters are written as blanks, and everything XML holds comes
// back unchanged.
TEST_F(FileCommandsTest, TextsWithCharactersXmlCannotHoldOpenAgain)
{
    FillPages();
    const wxString kept = wxString::FromUTF8("tab\there, line\nbreak, del \x7F, \xC3\xA4\xE2\x82\xAC\xF0\x9F\x90\x80 \xEF\xBF\xBD");
    wxString description = "one\vtwo" + kept;
    for (wxUniChar::value_type c : {0x1u, 0x1Fu, 0xFFFEu, 0xFFFFu, 0xD800u, 0xDFFFu})
        description += wxUniChar(c);
    wxString user = "a";
    user += wxUniChar(0x1B);
    user += "b";
    Page(0)->GetConfiguration().description = description;
    Page(0)->GetConfiguration().user = user;

    const wxString path = PathOf("pasted.xml");
    wxTEST_DIALOG(Command(ID_SAVE), ExpectFile(path));
    const auto lint = RunCommand("xmllint --noout '" + path.ToStdString() + "'");
    EXPECT_TRUE(lint.first) << lint.second;
    Command(ID_NEW);
    Open(path); // a message box here (error 1) fails the test
    EXPECT_EQ(Page(0)->GetFileName(), "pasted");
    EXPECT_EQ(Page(0)->GetConfiguration().description, "one two" + kept + "      ");
    EXPECT_EQ(Page(0)->GetConfiguration().user, "a b");
}

// The description is limited in characters where it is typed and in bytes of UTF-8 where a data
// file is checked: a long description that a data file or the settings file brought, with a letter
// replaced by a wider one or text pasted into it, was saved longer than a data file may hold, and
// Open then refused the file (error 8): the morning's readings were lost. However the text grows in
// the field, the field shows what is saved and the saved file opens again.
TEST_F(FileCommandsTest, DescriptionsGrownInTheFieldOpenAgain)
{
    const size_t limit = DataFileCheck::MaxValueLength;
    const wxString e = wxString::FromUTF8("\xC3\xA9");     // two bytes
    const wxString kan = wxString::FromUTF8("\xE6\xBC\xA2"); // three bytes
    struct Case
    {
        const char* name;
        bool fromSettingsFile; // else from a data file
        wxString loaded;
        long selectFrom; // replaced by inserted; -1: inserted at the end
        wxString inserted;
    };
    const Case cases[] = {
        {"last letter of a data file's description typed as a wider one", false, wxString('a', limit),
         static_cast<long>(limit) - 1, e},
        {"a wide letter pasted at the end of a data file's description", false, wxString('a', limit), -1, kan},
        {"the settings file's description replaced by as many wide letters", true, wxString('x', limit), 0,
         [&] {
             wxString text;
             for (size_t i = 0; i < limit; ++i)
                 text += kan;
             return text;
         }()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxString settingsFile = GetSettingsDirectory().GetPath() + "/01 Settings.ini";
        if (c.fromSettingsFile)
        {
            ASSERT_TRUE(wxFileName::Mkdir(GetSettingsDirectory().GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
            WriteText(settingsFile,
                      "[Info]\nDescription=" + c.loaded + "\n");
            Command(ID_NEW); // reads the chamber's settings file again
        }
        else
        {
            wxString fixture = ChamberFixture(1);
            fixture.Replace("<Description>rat 1</Description>", "<Description>" + c.loaded + "</Description>");
            const wxString loaded = PathOf("loaded.xml");
            WriteText(loaded, "<Normalization>" + fixture + "</Normalization>");
            Notebook()->SetSelection(0);
            Open(loaded);
        }
        ASSERT_EQ(Page(0)->GetConfiguration().description, c.loaded);

        wxTextCtrl* field = DescriptionField(Page(0));
        ASSERT_TRUE(field);
        ASSERT_EQ(field->GetValue(), c.loaded);
        field->SetFocus();
        if (c.selectFrom >= 0)
            field->SetSelection(c.selectFrom, field->GetLastPosition());
        else
            field->SetInsertionPointEnd();
        field->WriteText(c.inserted); // as typing or pasting puts it in
        PumpUntil([] { return false; }, 50);
        Leave(field);
        const wxString shown = field->GetValue();
        EXPECT_EQ(Page(0)->GetConfiguration().description, shown) << "the field shows what is saved";
        EXPECT_LE(strlen(shown.utf8_str()), limit);

        const wxString path = PathOf(wxString::Format("grown%d.xml", static_cast<int>(&c - cases)));
        wxTEST_DIALOG(Command(ID_SAVE), ExpectFile(path));
        Page(0)->SetModified(false);
        Command(ID_NEW);
        Notebook()->SetSelection(0);
        Open(path); // a message box here (error 8) fails the test
        EXPECT_EQ(Page(0)->GetFileName(), wxFileName(path).GetName());
        EXPECT_EQ(Page(0)->GetConfiguration().description, shown);
        EXPECT_EQ(field->GetValue(), shown);
        if (c.fromSettingsFile)
            wxRemoveFile(settingsFile);
        Command(ID_NEW);
    }
}

// The user field takes 20 characters as typed; a longer user that a data file brought was cut to 20
// in the field while the chamber kept the whole one, so the field showed one user and Save wrote
// another. The field shows the whole user and may shorten it, not lengthen it.
TEST_F(FileCommandsTest, LongUserFromADataFileShowsWhole)
{
    const wxString user = "Dr. Maximiliane Oberhuber-Lindqvist";
    wxString fixture = ChamberFixture(1);
    fixture.Replace("<User>tester</User>", "<User>" + user + "</User>");
    const wxString path = PathOf("user.xml");
    WriteText(path, "<Normalization>" + fixture + "</Normalization>");
    Notebook()->SetSelection(0);
    Open(path);
    wxTextCtrl* field = UserField(Page(0));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->GetValue(), user);
    field->SetInsertionPointEnd();
    field->WriteText("x");
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(field->GetValue(), user) << "not lengthened";
    Leave(field);
    EXPECT_EQ(Page(0)->GetConfiguration().user, user);

    Command(ID_NEW);
    field->SetInsertionPointEnd();
    field->WriteText(wxString('u', 20));
    field->WriteText("x");
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(field->GetValue(), wxString('u', 20)) << "20 characters as typed again";
}

// The temporary written beside the target was about 15 bytes longer than the target's name, so
// a 250-byte name that a plain write takes could be neither saved ("could not be saved") nor
// exported ("Export failed with error code 1"); the table's writer made a second temporary of its
// own, so a 255-byte table failed still. Each command replaces such a file and leaves no
// temporary; a write cut short still leaves the old file.
TEST_F(FileCommandsTest, LongestNamesSaveAndExport)
{
    const ExportCase kinds[] = {{ID_SAVE, ".xml", ""}, {ID_EXPORT_CSV, ".csv", ""}, {ID_EXPORT_PDF, ".pdf", ""}};
    std::vector<std::pair<ExportCase, size_t>> cases;
    for (size_t length : {250u, 255u})
        for (const auto& kind : kinds)
            cases.push_back({kind, length});
    FillPages();
    for (const auto& [c, length] : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << " " << length);
        const wxString path = PathOf(wxString('n', length - 4) + c.name);
        ASSERT_EQ(wxFileName(path).GetFullName().length(), length);
        WriteText(path, "old");
        MessageSeen seen;
        if (c.id == ID_SAVE)
        {
            {
                FileSizeLimit full;
                wxTEST_DIALOG(Command(c.id), ExpectFile(path), ExpectMessage(wxYES), ExpectMessage(wxOK, &seen));
            }
            EXPECT_EQ(ReadText(path), "old");
            wxTEST_DIALOG(Command(c.id), ExpectFile(path), ExpectMessage(wxYES));
            EXPECT_EQ(XPath(path.ToStdString(), "count(/Normalization/Chamber)"), "4");
        }
        else
        {
            wxTEST_DIALOG(Command(c.id), ExpectFile(path), ExpectMessage(wxYES), ExpectMessage(wxOK, &seen));
            EXPECT_EQ(seen.message, "Exported normalization data to " + path);
        }
        EXPECT_NE(ReadText(path), "old");
        EXPECT_EQ(FilesIn(folder), 1u) << "no temporary left behind";
        wxRemoveFile(path);
    }
}

// Saving over a symbolic link put a plain file in the link's place, and the file it named, the
// one the user keeps, still held the old data. That file is replaced now and the link stays; a
// write cut short leaves it as it was.
TEST_F(FileCommandsTest, SaveOverALinkReplacesTheFileItNames)
{
    FillPages();
    ASSERT_TRUE(wxMkdir(PathOf("kept")));
    const wxString real = PathOf("kept/data.xml");
    WriteText(real, "old");
    const wxString link = PathOf("link.xml");
    ASSERT_EQ(symlink("kept/data.xml", link.fn_str()), 0);
    const auto isLink = [&] {
        struct stat entry;
        return lstat(link.fn_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
    };

    {
        FileSizeLimit full;
        wxTEST_DIALOG(Command(ID_SAVE), ExpectFile(link), ExpectMessage(wxYES), ExpectMessage(wxOK));
    }
    EXPECT_TRUE(isLink());
    EXPECT_EQ(ReadText(real), "old");
    EXPECT_TRUE(Page(0)->IsModified());

    wxTEST_DIALOG(Command(ID_SAVE), ExpectFile(link), ExpectMessage(wxYES));
    EXPECT_TRUE(isLink());
    EXPECT_EQ(XPath(real.ToStdString(), "count(/Normalization/Chamber)"), "4");
    EXPECT_FALSE(Page(0)->IsModified());
    EXPECT_EQ(FilesIn(PathOf("kept")), 1u) << "no temporary left behind";
}

// A data file of half a million readings in one chamber loaded, and then the graph, drawing every
// point several times a second, never caught up: the program stopped answering. A chamber with
// more readings than the bound is refused with code 5 before any page is touched; one at the
// bound loads every reading, as before.
TEST_F(FileCommandsTest, ChambersBeyondTheReadingBoundAreRefused)
{
    FillPages(false);
    // Four chambers; the second holds a zero point and the given number of readings.
    const auto fileWith = [](size_t readings) {
        wxString points;
        points.reserve(readings * 180);
        for (size_t i = 0; i <= readings; ++i)
            points += wxString::Format("<Reading><Micrometer>%zu</Micrometer><Force>%zu.25</Force><ERTP>0.00</ERTP>"
                                       "<IC>0.00</IC><RestingWallTension>0.00</RestingWallTension></Reading>\n",
                                       1000 + i, i % 100);
        return "<Normalization>" + ChamberFixture(1) + "<Chamber><Readings>" + points + "</Readings></Chamber>" +
               ChamberFixture(3) + ChamberFixture(4) + "</Normalization>";
    };
    const wxString path = PathOf("made.xml");
    WriteText(path, fileWith(ChamberXml::MaxReadings));
    const auto started = std::chrono::steady_clock::now();
    Open(path);
    const auto loaded = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(Page(1)->GetCalculation()->m_Readings.size(), ChamberXml::MaxReadings);
    EXPECT_EQ(Page(1)->GetFileName(), "made");
    RecordProperty("load_ms_at_bound", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(loaded).count()));

    std::vector<wxString> before;
    for (size_t i = 0; i < 4; ++i)
        before.push_back(ChamberXml(Page(i)));
    for (size_t readings : {ChamberXml::MaxReadings + 1, size_t(20000)})
    {
        SCOPED_TRACE(readings);
        const wxString over = PathOf("over.xml");
        WriteText(over, fileWith(readings));
        MessageSeen seen;
        const auto start = std::chrono::steady_clock::now();
        wxTEST_DIALOG(Command(ID_OPEN), ExpectFile(over), ExpectMessage(wxOK, &seen));
        const auto refused = std::chrono::steady_clock::now() - start;
        RecordProperty("refuse_ms_" + std::to_string(readings),
                       static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(refused).count()));
        EXPECT_EQ(seen.message, "The normalization data file could not be imported (error: 5)");
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(ChamberXml(Page(i)), before[i]) << i;
            EXPECT_EQ(Page(i)->GetFileName(), "made") << i;
        }
    }
}
} // namespace
