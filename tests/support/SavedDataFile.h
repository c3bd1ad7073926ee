#pragma once
// A normalization data file as the program saves it, built at test time.
#include "Repeat.h"

#include <string>

// Four chambers, each with a description of the longest length the settings take (in two-byte
// characters) and the given number of points, laid out and indented as saved.
inline std::string SavedDataFile(size_t pointsPerChamber)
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
                       pointsPerChamber);
        file += "    </Readings>\n  </Chamber>\n";
    }
    return file + "</Normalization>\n";
}
