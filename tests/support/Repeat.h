#pragma once
// Large hand-made inputs, built at test time.
#include <string>

// part, times times over.
inline std::string Repeat(const std::string& part, size_t times)
{
    std::string out;
    out.reserve(part.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += part;
    return out;
}
