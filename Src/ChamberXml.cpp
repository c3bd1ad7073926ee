#include "ChamberXml.h"

#include "Calculation.h"
#include "Configuration.h"
#include "FileBounds.h"
#include "NumberFormat.h"

#include <wx/xml/xml.h>

#include <algorithm>
#include <cmath>

namespace
{
// The derived values of a point, which the reader recomputes, are written for people to read.
constexpr int Decimals = 2;

// A value the reader takes back: the shortest text that reads back as the very same number, so
// that a normalization opened from its file computes what it computed before the save. A value
// that is not a number (none the program keeps) is left empty: the reader keeps its own then.
wxString ExactText(double value)
{
    return std::isfinite(value) ? FormatNumber(value) : wxString();
}

// A derived value to two decimals; empty when it is not a number (a zero point without wire or
// tissue length has no pressure).
wxString RoundedText(double value)
{
    return std::isfinite(value) ? FormatFixed(value, Decimals) : wxString();
}

// <name>value</name> as the last child of parent; an empty value still gets its (empty) text node.
void AddValue(wxXmlNode* parent, const wxString& name, const wxString& value)
{
    wxXmlNode* element = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    element->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxEmptyString, XmlText(value)));
    parent->AddChild(element);
}

// The Reading element for one point.
void AddReading(wxXmlNode* readings, const CompleteReading& point)
{
    wxXmlNode* reading = new wxXmlNode(wxXML_ELEMENT_NODE, "Reading");
    AddValue(reading, "Micrometer", ExactText(point.micrometer));
    AddValue(reading, "Force", ExactText(point.force));
    AddValue(reading, "ERTP", RoundedText(point.P));
    AddValue(reading, "IC", RoundedText(point.IC));
    AddValue(reading, "RestingWallTension", RoundedText(point.T));
    readings->AddChild(reading);
}

// The content of the element's first child node; empty when it has none.
wxString TextOf(const wxXmlNode* element)
{
    const wxXmlNode* child = element->GetChildren();
    return child != nullptr ? child->GetContent() : wxString();
}

// The number at the start of the element's text into value. Text without a number, and the
// non-finite values ("nan", "inf") that no saved file holds, leave value as it was: they would
// poison the whole normalization.
void ReadNumber(const wxXmlNode* element, double& value)
{
    double parsed = 0.0;
    if (ParseLeadingNumber(TextOf(element), parsed) && std::isfinite(parsed))
        value = parsed;
}
} // namespace

bool ChamberXml::Settings::operator==(const Settings& other) const
{
    return description == other.description && user == other.user && delayTime == other.delayTime &&
           eyePiece == other.eyePiece && ic == other.ic && wireOrPinDiameter == other.wireOrPinDiameter &&
           targetPressure == other.targetPressure;
}

ChamberXml::Settings ChamberXml::SettingsOf(const Configuration& c)
{
    return {DataFileText(c.description), DataFileText(c.user), c.delayTime, c.eyePiece, c.ic,
            c.wireOrPinDiameter, c.targetPressure};
}

int ChamberXml::Save(wxXmlNode* rootnode, int chamber, const Configuration& configuration,
                     const Calculation& calculation)
{
    if (rootnode == nullptr)
    {
        wxFAIL_COND_MSG(rootnode != nullptr, "the chamber element to fill");
        return 0;
    }
    rootnode->AddAttribute("Chamber", wxString::Format("%d", chamber));

    wxXmlNode* settings = new wxXmlNode(wxXML_ELEMENT_NODE, "Settings");
    // The texts as the file is checked when it is opened, whatever road brought them here.
    const Settings values = SettingsOf(configuration);
    AddValue(settings, "Description", values.description);
    AddValue(settings, "User", values.user);
    AddValue(settings, "DelayTime", wxString::Format("%d", values.delayTime));
    AddValue(settings, "EyePiece", ExactText(values.eyePiece));
    AddValue(settings, "IC", ExactText(values.ic));
    AddValue(settings, "WireOrPinDiameter", ExactText(values.wireOrPinDiameter));
    AddValue(settings, "TargetPressure", ExactText(values.targetPressure));
    rootnode->AddChild(settings);

    // Every reading the chamber holds, also those after the first one above the target: the
    // calculated points as the calculation has them, the rest derived as the grid shows them.
    wxXmlNode* readings = new wxXmlNode(wxXML_ELEMENT_NODE, "Readings");
    const size_t n = std::min(calculation.m_IC.size(), calculation.m_Readings.size());
    for (size_t i = 0; i <= n; ++i)
        AddReading(readings, calculation.GetCompleteReading(static_cast<int>(i)));
    for (size_t i = n; i < calculation.m_Readings.size(); ++i)
        AddReading(readings, calculation.GetDerivedReading(i));
    rootnode->AddChild(readings);
    return 0;
}

size_t ChamberXml::CountReadings(const wxXmlNode* element, size_t limit)
{
    // The zero point, then at most limit + 1 readings: enough to tell that there are too many.
    size_t points = 0;
    ForEachPoint(element, [&points, limit](double, double) { return ++points <= limit + 1; });
    return points == 0 ? 0 : points - 1;
}

void ChamberXml::ForEachPoint(const wxXmlNode* element, const std::function<bool(double, double)>& point)
{
    if (element == nullptr)
        return;
    for (const wxXmlNode* child = element->GetChildren(); child != nullptr; child = child->GetNext())
    {
        if (child->GetType() != wxXML_ELEMENT_NODE || child->GetName() != "Readings")
            continue;
        for (const wxXmlNode* reading = child->GetChildren(); reading != nullptr; reading = reading->GetNext())
        {
            if (reading->GetType() != wxXML_ELEMENT_NODE || reading->GetName() != "Reading")
                continue;
            double micrometer = 0.0;
            double force = 0.0;
            for (const wxXmlNode* value = reading->GetChildren(); value != nullptr; value = value->GetNext())
            {
                if (value->GetType() != wxXML_ELEMENT_NODE)
                    continue;
                if (value->GetName() == "Micrometer")
                    ReadNumber(value, micrometer);
                else if (value->GetName() == "Force")
                    ReadNumber(value, force);
            }
            // An unset zero point is written with the marker as its micrometer: it drops out here.
            if (reading->GetChildren() != nullptr && micrometer <= Calculation::Unset)
                continue;
            if (!point(micrometer, force))
                return;
        }
    }
}

void ChamberXml::Load(const wxXmlNode* element, Configuration& configuration, Calculation& calculation)
{
    calculation.Reset();
    if (element == nullptr)
        return;
    for (const wxXmlNode* child = element->GetChildren(); child != nullptr; child = child->GetNext())
    {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        if (child->GetName() == "Settings")
        {
            configuration.description.clear();
            configuration.user.clear();
            for (const wxXmlNode* value = child->GetChildren(); value != nullptr; value = value->GetNext())
            {
                if (value->GetType() != wxXML_ELEMENT_NODE)
                    continue;
                const wxString& name = value->GetName();
                if (name == "EyePiece")
                    ReadNumber(value, configuration.eyePiece);
                else if (name == "IC")
                    ReadNumber(value, configuration.ic);
                else if (name == "WireOrPinDiameter")
                    ReadNumber(value, configuration.wireOrPinDiameter);
                else if (name == "TargetPressure")
                    ReadNumber(value, configuration.targetPressure);
                else if (name == "Description")
                    configuration.description = DataFileText(TextOf(value));
                else if (name == "User")
                    configuration.user = DataFileText(TextOf(value));
            }
        }
    }
    // Points in document order: the first becomes the zero point, every later one a reading.
    ForEachPoint(element, [&calculation](double micrometer, double force) {
        if (calculation.HasZeroPoint())
            calculation.AddReading(micrometer, force);
        else
            calculation.SetInitialX0(micrometer, force);
        return true;
    });
}
