#pragma once

#include <wx/string.h>

#include <cstddef>
#include <functional>

class Calculation;
class Configuration;
class wxXmlNode;

// One chamber's "Chamber" element of the normalization data file: its settings and its points.
// The writer also stores the delay time and each point's derived values, which the reader ignores:
// it takes the settings and the raw points and leaves every derived value to the next calculation.
class ChamberXml
{
public:
    // The settings Save writes: two configurations alike in these give the same element.
    struct Settings
    {
        wxString description;
        wxString user;
        int delayTime = 0;
        double eyePiece = 0.0;
        double ic = 0.0;
        double wireOrPinDiameter = 0.0;
        double targetPressure = 0.0;

        bool operator==(const Settings& other) const;
        bool operator!=(const Settings& other) const { return !(*this == other); }
    };
    static Settings SettingsOf(const Configuration& configuration);

    // Adds the "Chamber" attribute and the "Settings" and "Readings" children to rootnode (which
    // must not be null) from the chamber's settings and every point it holds: the calculated
    // points 0 .. N and the readings after them. Returns 0.
    static int Save(wxXmlNode* rootnode, int chamber, const Configuration& configuration,
                    const Calculation& calculation);

    // Resets the calculation and reads the element's settings and points into configuration and
    // calculation. The element's name and attributes are not examined; what the element does not
    // name keeps its value. The caller applies the settings and recalculates afterwards.
    static void Load(const wxXmlNode* element, Configuration& configuration, Calculation& calculation);

    // The most readings after the zero point that a chamber of a data file may bring. The page
    // takes at most 15; far beyond this, a hand-made file would only stall the graph, which draws
    // every calculated point several times a second.
    static constexpr size_t MaxReadings = 1000;

    // The readings after the zero point that Load would take from the element; counting stops at
    // limit + 1, which is returned for any element that holds more than limit.
    static size_t CountReadings(const wxXmlNode* element, size_t limit = MaxReadings);

private:
    // Calls point (micrometer, force) for every point of the element's "Readings" that Load
    // takes, in document order, until it returns false.
    static void ForEachPoint(const wxXmlNode* element, const std::function<bool(double, double)>& point);
};
