/*
 * Reads the VANTREL_HIDSIM_* environment variables and attaches simulated instruments from them:
 * one per listed family, each given the same forces, unit byte, model code and unanswered
 * commands. Each malformed value adds a message to errors and leaves its default in place. The
 * instruments are attached even when errors were found. The request log path is set from its
 * variable on every call, so an unset variable leaves an empty path.
 */
#include "HidSimulator.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace hidsim
{
namespace
{
// An unset variable reads as an empty string, the same as one set to nothing.
std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Splits at commas and trims spaces and tabs from each item. A blank item stays as an empty
// string, so "a, ,b" gives three items; an empty text gives none, and a trailing comma adds no
// item.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ','))
    {
        const auto first = item.find_first_not_of(" \t");
        const auto last = item.find_last_not_of(" \t");
        items.push_back(first == std::string::npos ? std::string() : item.substr(first, last - first + 1));
    }
    return items;
}

// The whole text must be a number; forces use the decimal point whatever the locale.
bool ParseFloat(const std::string& text, float& value)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    double parsed = 0.0;
    // The eof check rejects anything after the number, so "1.5x" fails while "1.5" passes.
    if (!(stream >> parsed) || !stream.eof())
        return false;
    value = static_cast<float>(parsed);
    return true;
}
} // namespace

std::vector<DeviceId> ConfigureFromEnvironment(std::vector<std::string>& errors)
{
    std::vector<Family> families;
    // Blank names are skipped silently, and a family listed twice attaches two instruments.
    for (const std::string& name : SplitList(Variable("VANTREL_HIDSIM_FAMILY")))
    {
        Family family;
        if (ParseFamily(name, family))
            families.push_back(family);
        else if (!name.empty())
            errors.push_back("VANTREL_HIDSIM_FAMILY: unknown family \"" + name + "\"");
    }

    std::array<float, 4> forces{};
    const std::vector<std::string> forceTexts = SplitList(Variable("VANTREL_HIDSIM_FORCES"));
    // Entry i sets channel i, and an empty entry leaves its channel at 0, so ", 2.5" sets only
    // channel 1. A fifth entry stops the loop with one error.
    for (std::size_t channel = 0; channel < forceTexts.size(); ++channel)
    {
        if (channel >= forces.size())
        {
            errors.push_back("VANTREL_HIDSIM_FORCES: more than four channels");
            break;
        }
        if (!forceTexts[channel].empty() && !ParseFloat(forceTexts[channel], forces[channel]))
            errors.push_back("VANTREL_HIDSIM_FORCES: not a number \"" + forceTexts[channel] + "\"");
    }

    // An empty unit or "mN" leaves the byte at 1; only "g" selects 0.
    uint8_t unitByte = 1;
    const std::string unit = Variable("VANTREL_HIDSIM_UNIT");
    if (unit == "g")
        unitByte = 0;
    else if (!unit.empty() && unit != "mN")
        errors.push_back("VANTREL_HIDSIM_UNIT: expected mN or g, not \"" + unit + "\"");

    uint8_t modelCode = 0x15;
    const std::string model = Variable("VANTREL_HIDSIM_MODEL");
    if (!model.empty())
    {
        char* end = nullptr;
        errno = 0;
        // Base 0 lets strtol read decimal, 0x-prefixed hex or 0-prefixed octal, so "0x14" and "20"
        // both give 20. The end-pointer check rejects trailing text, and errno catches values too
        // large for long.
        const long code = std::strtol(model.c_str(), &end, 0);
        if (errno != 0 || *end != '\0' || code < 0 || code > 0xFF)
            errors.push_back("VANTREL_HIDSIM_MODEL: expected a byte such as 0x14 or 0x15, not \"" + model + "\"");
        else
            modelCode = static_cast<uint8_t>(code);
    }

    // Commands the instruments ignore, as a silent instrument would.
    std::vector<uint16_t> unanswered;
    for (const std::string& text : SplitList(Variable("VANTREL_HIDSIM_UNANSWERED")))
    {
        char* end = nullptr;
        errno = 0;
        const long code = std::strtol(text.c_str(), &end, 0);
        // Unlike in the force list, an empty entry here is an error, and each code must fit in 16
        // bits.
        if (text.empty() || errno != 0 || *end != '\0' || code < 0 || code > 0xFFFF)
            errors.push_back("VANTREL_HIDSIM_UNANSWERED: expected a command code such as 0x7000, not \"" + text + "\"");
        else
            unanswered.push_back(static_cast<uint16_t>(code));
    }

    SetRequestLog(Variable("VANTREL_HIDSIM_LOG"));

    std::vector<DeviceId> attached;
    for (Family family : families)
    {
        const DeviceId id = Attach(family);
        SetForces(id, forces);
        SetUnitByte(id, unitByte);
        SetModelCode(id, modelCode);
        for (uint16_t code : unanswered)
            SetUnanswered(id, code, true);
        attached.push_back(id);
    }
    return attached;
}

} // namespace hidsim
