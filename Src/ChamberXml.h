#pragma once

class Calculation;
class Configuration;
class wxXmlNode;

// One chamber's "Chamber" element of the normalization data file: its settings and its points.
// The writer also stores the delay time and each point's derived values, which the reader ignores:
// it takes the settings and the raw points and leaves every derived value to the next calculation.
class ChamberXml
{
public:
    // Adds the "Chamber" attribute and the "Settings" and "Readings" children to rootnode (which
    // must not be null) from the chamber's settings and its calculated points 0 .. N. Returns 0.
    static int Save(wxXmlNode* rootnode, int chamber, const Configuration& configuration,
                    const Calculation& calculation);

    // Resets the calculation and reads the element's settings and points into configuration and
    // calculation. The element's name and attributes are not examined; what the element does not
    // name keeps its value. The caller applies the settings and recalculates afterwards.
    static void Load(const wxXmlNode* element, Configuration& configuration, Calculation& calculation);
};
