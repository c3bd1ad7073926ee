// A chamber's "Chamber" element of the data file and its CSV table, written to disk and read back:
// the element by the toolkit's parser and by xmllint, the table as bytes.
#include "ChamberCsv.h"
#include "ChamberSetup.h"
#include "ChamberXml.h"
#include "CommandOutput.h"
#include "FileSizeLimit.h"
#include "ForceUnits.h"
#include "PdfReader.h"
#include "TempHome.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Switches the process's number formatting to German (decimal comma) for a scope, as a user's
// system locale would.
class GermanNumbers
{
public:
    GermanNumbers() : m_old(std::setlocale(LC_ALL, nullptr)) { m_active = std::setlocale(LC_ALL, "de_DE.UTF-8"); }
    ~GermanNumbers() { std::setlocale(LC_ALL, m_old.c_str()); }
    bool Active() const { return m_active != nullptr; }

private:
    std::string m_old;
    const char* m_active = nullptr;
};

class ChamberXmlTest : public testing::Test
{
protected:
    // Saves the chamber into a data file the way the main window does and returns its path.
    std::string SaveFile(const ChamberSetup& chamber, int number = 1)
    {
        wxXmlDocument doc;
        wxXmlNode* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Normalization");
        root->AddAttribute("DateTime", "2024-03-05 14:07:09");
        doc.SetRoot(root);
        wxXmlNode* element = new wxXmlNode(wxXML_ELEMENT_NODE, "Chamber");
        root->AddChild(element);
        EXPECT_EQ(ChamberXml::Save(element, number, chamber.configuration, chamber.calculation), 0);
        const std::string path = m_home.Path() + "/data.xml";
        EXPECT_TRUE(doc.Save(path, 2));
        return path;
    }

    // Loads the first "Chamber" element of a file into chamber, then applies and recalculates.
    void LoadFile(const std::string& path, ChamberSetup& chamber)
    {
        wxXmlDocument doc;
        ASSERT_TRUE(doc.Load(path));
        ChamberXml::Load(doc.GetRoot()->GetChildren(), chamber.configuration, chamber.calculation);
        chamber.Apply();
    }

    // Loads an element given as text.
    void LoadText(const wxString& xml, ChamberSetup& chamber)
    {
        wxStringInputStream in(xml);
        wxXmlDocument doc;
        ASSERT_TRUE(doc.Load(in));
        ChamberXml::Load(doc.GetRoot(), chamber.configuration, chamber.calculation);
        chamber.Apply();
    }

    TempHome m_home;
};

// What goes into the element and what comes back: settings, micrometers and forces as they were,
// the delay time written but not taken back, derived values to two decimals and recomputed from
// what was loaded.
TEST_F(ChamberXmlTest, SavedChamberReadsBack)
{
    ChamberSetup chamber;
    chamber.configuration.eyePiece = 1.456;
    chamber.configuration.wireOrPinDiameter = 40.123;
    chamber.configuration.description = wxString::FromUTF8("Mesenteric <2nd> & \"3rd\" branch");
    chamber.configuration.user = wxString::FromUTF8("Jürgen Weiß");
    chamber.Apply();
    chamber.With(1000.7, 0.5, {{1100.2, 1.189}, {1200, 1.6944}, {1300, 2.765}, {1400, 4.586}, {1500, 12.3456}});
    const std::string path = SaveFile(chamber, 3);

    // A second parser agrees on the structure and the texts.
    int status = -1;
    PdfReader::Run("xmllint --noout '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(XPath(path, "string(/Normalization/Chamber/@Chamber)"), "3");
    EXPECT_EQ(XPath(path, "string(/Normalization/Chamber/Settings/Description)"),
              "Mesenteric <2nd> & \"3rd\" branch");
    EXPECT_EQ(XPath(path, "string(/Normalization/Chamber/Settings/User)"), "J\xC3\xBCrgen Wei\xC3\x9F");
    struct Value
    {
        const char* xpath;
        const char* text;
    };
    const Value values[] = {
        {"name(/Normalization/Chamber/*[1])", "Settings"},
        {"name(/Normalization/Chamber/*[2])", "Readings"},
        {"count(/Normalization/Chamber/*)", "2"},
        {"string(/Normalization/Chamber/Settings/DelayTime)", "45"},
        {"string(/Normalization/Chamber/Settings/EyePiece)", "1.456"},
        {"string(/Normalization/Chamber/Settings/IC)", "0.9"},
        {"string(/Normalization/Chamber/Settings/WireOrPinDiameter)", "40.123"},
        {"string(/Normalization/Chamber/Settings/TargetPressure)", "13.3"},
        {"count(/Normalization/Chamber/Readings/Reading)", "6"},
        {"string(/Normalization/Chamber/Readings/Reading[1]/Micrometer)", "1000.7"},
        {"string(/Normalization/Chamber/Readings/Reading[1]/Force)", "0.5"},
        {"string(/Normalization/Chamber/Readings/Reading[2]/Micrometer)", "1100.2"},
        {"string(/Normalization/Chamber/Readings/Reading[6]/Force)", "12.3456"},
    };
    for (const Value& v : values)
        EXPECT_EQ(XPath(path, v.xpath), v.text) << v.xpath;
    // Children in their order, each value element holding one text node.
    const char* settingsOrder[] = {"Description", "User", "DelayTime", "EyePiece", "IC", "WireOrPinDiameter",
                                   "TargetPressure"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(XPath(path, "name(/Normalization/Chamber/Settings/*[" + std::to_string(i + 1) + "])"),
                  settingsOrder[i]);
    const char* readingOrder[] = {"Micrometer", "Force", "ERTP", "IC", "RestingWallTension"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(XPath(path, "name(/Normalization/Chamber/Readings/Reading[3]/*[" + std::to_string(i + 1) + "])"),
                  readingOrder[i]);
    const CompleteReading third = chamber.calculation.GetCompleteReading(2);
    EXPECT_EQ(XPath(path, "string(/Normalization/Chamber/Readings/Reading[3]/ERTP)"),
              wxString::Format("%.2f", third.P).ToStdString());
    EXPECT_EQ(XPath(path, "string(/Normalization/Chamber/Readings/Reading[3]/IC)"),
              wxString::Format("%.2f", third.IC).ToStdString());
    EXPECT_EQ(XPath(path, "string(/Normalization/Chamber/Readings/Reading[3]/RestingWallTension)"),
              wxString::Format("%.2f", third.T).ToStdString());

    // Into another chamber whose settings differ.
    ChamberSetup loaded(2);
    loaded.configuration.delayTime = 7;
    loaded.configuration.targetPressure = 10;
    LoadFile(path, loaded);
    const Configuration& c = loaded.configuration;
    EXPECT_EQ(c.description, chamber.configuration.description);
    EXPECT_EQ(c.user, chamber.configuration.user);
    EXPECT_EQ(c.delayTime, 7);
    EXPECT_EQ(c.eyePiece, 1.456);
    EXPECT_EQ(c.wireOrPinDiameter, 40.123);
    EXPECT_EQ(c.targetPressure, 13.3);
    EXPECT_EQ(c.ic, 0.9);

    const Calculation& calc = loaded.calculation;
    ASSERT_EQ(calc.m_Readings.size(), 5u);
    EXPECT_EQ(calc.m_X0, 1000.7);
    EXPECT_EQ(calc.m_F0, 0.5);
    EXPECT_EQ(calc.m_Readings[0].micrometer, 1100.2);
    EXPECT_EQ(calc.m_Readings[1].force, 1.6944);
    EXPECT_EQ(calc.m_Readings[4].force, 12.3456);
    // IC0 from the loaded wire diameter, every point's values from the loaded settings.
    EXPECT_DOUBLE_EQ(calc.m_IC0, (calc.m_PI + 2) * 40.123);
    EXPECT_DOUBLE_EQ(calc.m_IC[0], (1100.2 - 1000.7) * 2 + (calc.m_PI + 2) * 40.123);
    EXPECT_DOUBLE_EQ(calc.m_RWT[1], (1.6944 - 0.5) / (2 * 1.456));
    EXPECT_EQ(calc.m_IC.size(), 5u);
}

// Without a zero point the element holds the marker point alone, which loading drops again.
TEST_F(ChamberXmlTest, UnsetZeroPointIsWrittenAsMarkerAndDropped)
{
    ChamberSetup chamber;
    const std::string path = SaveFile(chamber);
    EXPECT_EQ(XPath(path, "count(/Normalization/Chamber/Readings/Reading)"), "1");
    EXPECT_EQ(XPath(path, "string(/Normalization/Chamber/Readings/Reading/Micrometer)"), "-10000");
    EXPECT_EQ(XPath(path, "string(/Normalization/Chamber/Readings/Reading/Force)"), "-10000");

    ChamberSetup loaded;
    loaded.With(900, 0.3, {{1000, 1.0}});
    LoadFile(path, loaded);
    EXPECT_FALSE(loaded.calculation.HasZeroPoint());
    EXPECT_TRUE(loaded.calculation.m_Readings.empty());
}

// Save writes every reading, not only the points up to the first reading above the target (a
// chamber of fourteen readings must not come back with five after Open). Every reading is written,
// those after the first one above the target with the values the grid shows for them, and all come
// back: the normalization after the reload is the one before, and saving it again gives the same
// file.
TEST_F(ChamberXmlTest, EveryReadingIsWrittenAndComesBack)
{
    const ChamberSetup::Readings readings = {
        {1100, 1.19},  {1200, 1.69},  {1300, 2.77},  {1400, 4.59}, {1500, 7.8},    {1600, 14.47}, {1700, 25.47},
        {1800, 30.1},  {1750, 28.2},  {1900, 41.05}, {2000, 55.5}, {1650, 20.25},  {2100, 70.0},  {2200, 90.75}};
    ChamberSetup chamber;
    chamber.With(1000, 0.5, readings);
    ASSERT_EQ(chamber.calculation.m_Readings.size(), 14u);
    ASSERT_EQ(chamber.calculation.m_IC.size(), 6u) << "the sixth reading passes the target";
    const std::string path = SaveFile(chamber);

    int status = -1;
    PdfReader::Run("xmllint --noout '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(XPath(path, "count(/Normalization/Chamber/Readings/Reading)"), "15");
    // Each point's derived values as the page's grid computes them: from the zero point (1000 µm,
    // 0.5 mN), tissue 2 mm and wire 40 µm.
    const double pi = chamber.calculation.m_PI;
    for (size_t i = 0; i < readings.size(); ++i)
    {
        SCOPED_TRACE(i);
        const auto [micrometer, force] = readings[i];
        const double ic = 2 * (micrometer - 1000) + (pi + 2) * 40;
        const double t = (force - 0.5) / 4;
        const double p = t / (ic / (pi * 2000));
        const std::string reading = "/Normalization/Chamber/Readings/Reading[" + std::to_string(i + 2) + "]/";
        EXPECT_EQ(std::stod(XPath(path, "string(" + reading + "Micrometer)")), micrometer);
        EXPECT_EQ(std::stod(XPath(path, "string(" + reading + "Force)")), force);
        EXPECT_EQ(XPath(path, "string(" + reading + "IC)"), wxString::Format("%.2f", ic));
        EXPECT_EQ(XPath(path, "string(" + reading + "RestingWallTension)"), wxString::Format("%.2f", t));
        EXPECT_EQ(XPath(path, "string(" + reading + "ERTP)"), wxString::Format("%.2f", p));
    }

    ChamberSetup loaded;
    LoadFile(path, loaded);
    const Calculation& calc = loaded.calculation;
    ASSERT_EQ(calc.m_Readings.size(), readings.size());
    for (size_t i = 0; i < readings.size(); ++i)
    {
        EXPECT_EQ(calc.m_Readings[i].micrometer, readings[i].first) << i;
        EXPECT_DOUBLE_EQ(calc.m_Readings[i].force, readings[i].second) << i;
    }
    EXPECT_EQ(calc.m_IC.size(), 6u);
    EXPECT_EQ(calc.m_Status, NormalizationStatus::Success);
    EXPECT_DOUBLE_EQ(calc.m_X1, chamber.calculation.m_X1);
    const std::string first = ReadBytes(path);
    EXPECT_EQ(ReadBytes(SaveFile(loaded)), first);
}

// Hand-edited and damaged elements: what is missing keeps its value, what is there is taken as far
// as it reads, and a bad number never becomes a value.
TEST_F(ChamberXmlTest, IncompleteElementsLoadWhatTheyHold)
{
    struct Case
    {
        const char* name;
        const char* xml;
        double eyePiece;        // expected after loading (start: 2.0)
        const char* description; // (start: "before")
        bool zeroPoint;
        size_t readings;
        double firstMicrometer; // of the zero point, when there is one
    };
    const Case cases[] = {
        {"no children at all", "<Chamber/>", 2.0, "before", false, 0, 0},
        {"no Settings element", "<Chamber><Readings><Reading><Micrometer>900</Micrometer></Reading></Readings></Chamber>",
         2.0, "before", true, 0, 900},
        {"Settings without Description and User", "<Chamber><Settings><EyePiece>1.5</EyePiece></Settings></Chamber>",
         1.5, "", false, 0, 0},
        {"empty value elements", "<Chamber><Settings><Description/><EyePiece/></Settings></Chamber>", 2.0, "", false,
         0, 0},
        {"text after the number", "<Chamber><Settings><EyePiece>1.25 mm</EyePiece></Settings></Chamber>", 1.25, "",
         false, 0, 0},
        {"no number", "<Chamber><Settings><EyePiece>abc</EyePiece></Settings></Chamber>", 2.0, "", false, 0, 0},
        {"not a finite number", "<Chamber><Settings><EyePiece>nan</EyePiece></Settings></Chamber>", 2.0, "", false, 0,
         0},
        {"Reading without children", "<Chamber><Readings><Reading/><Reading/></Readings></Chamber>", 2.0, "before",
         true, 1, 0},
        {"names compared with case", "<Chamber><settings><EyePiece>3</EyePiece></settings></Chamber>", 2.0, "before",
         false, 0, 0},
        {"later duplicates win",
         "<Chamber><Settings><EyePiece>1</EyePiece></Settings><Settings><EyePiece>3</EyePiece>"
         "<Description>second</Description></Settings><Readings><Reading><Micrometer>5</Micrometer>"
         "<Micrometer>800</Micrometer></Reading></Readings><Readings><Reading><Micrometer>850</Micrometer>"
         "</Reading></Readings></Chamber>",
         3.0, "second", true, 1, 800},
        {"micrometer not a number", "<Chamber><Readings><Reading><Micrometer>inf</Micrometer><Force>1</Force>"
                                    "</Reading></Readings></Chamber>",
         2.0, "before", true, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ChamberSetup chamber;
        chamber.configuration.description = "before";
        chamber.With(100, 0.1, {{200, 1.0}});
        LoadText(c.xml, chamber);
        EXPECT_DOUBLE_EQ(chamber.configuration.eyePiece, c.eyePiece);
        EXPECT_EQ(chamber.configuration.description, c.description);
        EXPECT_EQ(chamber.calculation.HasZeroPoint(), c.zeroPoint);
        EXPECT_EQ(chamber.calculation.m_Readings.size(), c.readings);
        if (c.zeroPoint)
        {
            EXPECT_DOUBLE_EQ(chamber.calculation.m_X0, c.firstMicrometer);
        }
    }
}

// Forces, settings and micrometers are written whole, not with two decimals or cut to whole
// numbers, so a normalization opened from its file is the one saved (a force of 12.404 mN as 12.40
// would fall below the target). Every value the reader takes comes back as the same double,
// whatever its size, and saving the loaded chamber again gives the same file.
TEST_F(ChamberXmlTest, NumbersComeBackExactly)
{
    const double values[] = {
        12.404,
        0.205 * kMilliNewtonsPerGram, // 0.205 g from an instrument that reports grams
        0.1 + 0.2,
        1e-7,
        1.0 / 3.0,
        1600.75,
        2147483648.5, // beyond a 32-bit integer
        123456789.987654,
        1e300,
        5e-324, // the smallest double
    };
    for (const double value : values)
    {
        SCOPED_TRACE(value);
        ChamberSetup chamber;
        chamber.configuration.eyePiece = value;
        chamber.configuration.ic = value;
        chamber.configuration.wireOrPinDiameter = value;
        chamber.configuration.targetPressure = value;
        chamber.Apply();
        chamber.With(value, value, {{value, value}, {value * 2, value / 2}});
        const std::string path = SaveFile(chamber);

        ChamberSetup loaded;
        LoadFile(path, loaded);
        const Configuration& c = loaded.configuration;
        const Calculation& calc = loaded.calculation;
        EXPECT_EQ(c.eyePiece, value);
        EXPECT_EQ(c.ic, value);
        EXPECT_EQ(c.wireOrPinDiameter, value);
        EXPECT_EQ(c.targetPressure, value);
        EXPECT_EQ(calc.m_X0, value);
        EXPECT_EQ(calc.m_F0, value);
        ASSERT_EQ(calc.m_Readings.size(), chamber.calculation.m_Readings.size());
        for (size_t i = 0; i < calc.m_Readings.size(); ++i)
        {
            EXPECT_EQ(calc.m_Readings[i].micrometer, chamber.calculation.m_Readings[i].micrometer) << i;
            EXPECT_EQ(calc.m_Readings[i].force, chamber.calculation.m_Readings[i].force) << i;
        }
        const std::string first = ReadBytes(path);
        EXPECT_EQ(ReadBytes(SaveFile(loaded)), first);
    }
}

// Values that are not numbers (a zero point without tissue length has no tension or pressure, a
// damaged reading) are not written as "nan" and "inf", which a spreadsheet or another parser
// cannot take: such a value is written as an empty element, and the file still opens.
TEST_F(ChamberXmlTest, ValuesThatAreNotNumbersAreNotWritten)
{
    ChamberSetup chamber;
    chamber.configuration.eyePiece = 0; // no tension divisor: every tension and pressure is not a number
    chamber.configuration.targetPressure = INFINITY;
    chamber.Apply();
    chamber.With(1000, 0.5, {{1100, NAN}, {1200, INFINITY}, {1300, -INFINITY}});
    const std::string path = SaveFile(chamber);
    std::string bytes = ReadBytes(path);
    std::transform(bytes.begin(), bytes.end(), bytes.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(bytes.find("nan"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("inf"), std::string::npos) << bytes;
    EXPECT_EQ(XPath(path, "string(/Normalization/Chamber/Settings/TargetPressure)"), "");
    EXPECT_EQ(XPath(path, "string(/Normalization/Chamber/Readings/Reading[1]/ERTP)"), "");

    ChamberSetup loaded;
    loaded.configuration.targetPressure = 10;
    LoadFile(path, loaded);
    EXPECT_EQ(loaded.configuration.targetPressure, 10) << "an empty value keeps the setting";
    EXPECT_EQ(loaded.calculation.m_X0, 1000);
    EXPECT_EQ(loaded.calculation.m_Readings.size(), 3u);
}

// The loader has no limit of its own: a file with twenty readings brings all twenty back.
TEST_F(ChamberXmlTest, MoreThanFifteenReadingsLoad)
{
    wxString xml = "<Chamber><Readings>";
    for (int i = 0; i <= 20; ++i)
        xml += wxString::Format("<Reading><Micrometer>%d</Micrometer><Force>%d.25</Force></Reading>", 1000 + 10 * i, i);
    xml += "</Readings></Chamber>";
    ChamberSetup chamber;
    chamber.configuration.targetPressure = 1e9; // no reading passes: all are calculated
    LoadText(xml, chamber);
    ASSERT_EQ(chamber.calculation.m_Readings.size(), 20u);
    EXPECT_EQ(chamber.calculation.m_IC.size(), 20u);
    EXPECT_DOUBLE_EQ(chamber.calculation.m_Readings[19].micrometer, 1200);
    EXPECT_DOUBLE_EQ(chamber.calculation.m_Readings[19].force, 20.25);
}

// A file saved on a machine whose locale writes decimal commas must still hold decimal points, and
// such a machine must read a file from any other.
TEST_F(ChamberXmlTest, NumbersIgnoreTheSystemLocale)
{
    ChamberSetup chamber;
    chamber.With(1000, 1.5, {{1100, 2.25}});
    GermanNumbers german;
    ASSERT_TRUE(german.Active());
    ASSERT_EQ(wxString::Format("%.2f", 1.5), "1,50"); // the locale is really in force
    const std::string path = SaveFile(chamber);
    EXPECT_EQ(XPath(path, "string(/Normalization/Chamber/Readings/Reading[1]/Force)"), "1.5");
    EXPECT_EQ(XPath(path, "string(/Normalization/Chamber/Settings/EyePiece)"), "2");
    const std::string pressure = XPath(path, "string(/Normalization/Chamber/Readings/Reading[2]/ERTP)");
    EXPECT_EQ(pressure.find(','), std::string::npos) << pressure;
    EXPECT_EQ(pressure.size() - pressure.find('.'), 3u) << pressure;

    ChamberSetup loaded;
    LoadFile(path, loaded);
    EXPECT_DOUBLE_EQ(loaded.calculation.m_Readings[0].force, 2.25);
}

class ChamberCsvTest : public testing::Test
{
protected:
    std::string Export(const ChamberSetup& chamber, int expected = 0)
    {
        const std::string path = m_home.Path() + "/chamber.csv";
        EXPECT_EQ(ChamberCsv::Export(path, chamber.configuration, chamber.calculation), expected);
        return ReadBytes(path);
    }

    TempHome m_home;
};

// The table a spreadsheet reads: header, one line per point, CR LF after every line, the force in
// the unit the chamber shows, and micrometers cut to whole numbers.
TEST_F(ChamberCsvTest, TableLinesByteForByte)
{
    ChamberSetup chamber;
    chamber.configuration.eyePiece = 1.4;
    chamber.Apply();
    chamber.With(1000, 1.5, {{1234.9, 2.0}});
    EXPECT_EQ(Export(chamber), "Micrometer;IC;Force(mn);Resting Wall Tension;ERTP\r\n"
                               "1000;205.66;1.50;0.00;0.00\r\n" +
                                   wxString::Format("1234;%.2f;2.00;%.2f;%.2f\r\n", chamber.calculation.m_IC[0],
                                                    chamber.calculation.m_RWT[0], chamber.calculation.m_ERTP[0])
                                       .ToStdString());

    chamber.configuration.forceInMilliNewton = false;
    const std::string grams = Export(chamber);
    EXPECT_EQ(grams.substr(0, grams.find("\r\n")), "Micrometer;IC;Force(g);Resting Wall Tension;ERTP");
    EXPECT_NE(grams.find("\r\n1000;205.66;0.15;0.00;0.00\r\n"), std::string::npos);
    EXPECT_NE(grams.find("\r\n1234;"), std::string::npos);
}

// The file ends with the reading that passed the target; later readings are not normalization data.
TEST_F(ChamberCsvTest, EndsAtTheFirstReadingAboveTheTarget)
{
    ChamberSetup chamber;
    chamber.With(1000, 0.5, ChamberSetup::Rising);
    const std::string csv = Export(chamber);
    size_t lines = 0;
    for (size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 8u); // header, zero point, six readings
    EXPECT_EQ(csv.find('\n'), csv.find("\r\n") + 1); // no bare line feeds
    EXPECT_NE(csv.rfind("\r\n1600;"), std::string::npos);
    EXPECT_EQ(csv.find("1700;"), std::string::npos);
    EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
}

// Nothing to export still writes a file, empty; a file that cannot be written reports 1; a comma
// locale does not reach the numbers.
TEST_F(ChamberCsvTest, EmptyFailingAndLocale)
{
    ChamberSetup noZeroPoint;
    EXPECT_EQ(Export(noZeroPoint), "");
    ChamberSetup noReadings;
    noReadings.With(1000, 0.5, {});
    EXPECT_EQ(Export(noReadings), "");

    {
        wxLogNull quiet;
        EXPECT_EQ(ChamberCsv::Export(m_home.Path() + "/missing folder/chamber.csv", noReadings.configuration,
                                     noReadings.calculation),
                  1);
    }

    ChamberSetup chamber;
    chamber.configuration.eyePiece = 1.4;
    chamber.Apply();
    chamber.With(1000, 1.5, {{1100, 2.0}});
    GermanNumbers german;
    ASSERT_TRUE(german.Active());
    EXPECT_NE(Export(chamber).find("\r\n1000;205.66;1.50;0.00;0.00\r\n"), std::string::npos);
}

// A disk that fills while the table is written must not leave a short table (empty, or cut at the
// limit) behind a reported success. Cut at every byte of the table: either the result is 0 and the
// whole table is there, or it is 1 and the old table is as it was; no temporary stays behind.
TEST_F(ChamberCsvTest, EveryFillPointKeepsTheOldTableOrWritesItWhole)
{
    ChamberSetup chamber;
    chamber.With(1000, 0.5, ChamberSetup::Rising);
    const std::string expected = Export(chamber);
    ASSERT_GT(expected.size(), 100u);
    const std::string folder = m_home.Path() + "/fill";
    ASSERT_TRUE(wxMkdir(folder));
    const std::string path = folder + "/table.csv";
    const std::string old = "the old table\r\n";
    for (size_t room = 0; room <= expected.size(); ++room)
    {
        SCOPED_TRACE(room);
        std::ofstream(path, std::ios::binary) << old;
        int result;
        {
            FileSizeLimit full(room);
            result = ChamberCsv::Export(path, chamber.configuration, chamber.calculation);
        }
        EXPECT_EQ(result, room < expected.size() ? 1 : 0);
        EXPECT_EQ(ReadBytes(path), result == 0 ? expected : old);
        wxArrayString entries;
        EXPECT_EQ(wxDir::GetAllFiles(folder, &entries, "", wxDIR_FILES | wxDIR_HIDDEN), 1u);
    }
}
} // namespace
