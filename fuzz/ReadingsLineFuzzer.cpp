// Feeds arbitrary text to the test-readings line parser and the number parsers.
#include "NumberFormat.h"
#include "ReadingsTestFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const wxString text = wxString::From8BitData(reinterpret_cast<const char*>(data), size);
    ReadingsTestFile::Pair pair;
    ReadingsTestFile::ParseLine(text, pair);
    double value = 0;
    if (ParseNumber(text, value) && value == value)
    {
        // Whatever parses must format back to a number that parses to the same value.
        double back = 0;
        if (!ParseNumber(FormatNumber(value), back) || back != value)
            __builtin_trap();
    }
    ParseLeadingNumber(text);
    return 0;
}
