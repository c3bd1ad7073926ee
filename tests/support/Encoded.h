#pragma once
// Files in other encodings than UTF-8, made at test time by the C library's iconv(3) directly, so
// that what a reader decodes is compared with an encoding made apart from it.
#include <iconv.h>

#include <stdexcept>
#include <string>

// The UTF-8 text in the encoding named (as iconv(3) names it); throws when iconv cannot encode it.
inline std::string Encoded(const std::string& utf8, const char* encoding)
{
    const iconv_t converter = iconv_open(encoding, "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("no iconv encoding ") + encoding);
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* at = &out[0];
    size_t outLeft = out.size();
    const size_t converted = iconv(converter, &in, &inLeft, &at, &outLeft);
    // Ends a shift state (ISO-2022-JP goes back to ASCII).
    const size_t ended = iconv(converter, nullptr, nullptr, &at, &outLeft);
    iconv_close(converter);
    if (converted == static_cast<size_t>(-1) || ended == static_cast<size_t>(-1) || inLeft != 0)
        throw std::runtime_error(std::string("text not encodable in ") + encoding);
    out.resize(out.size() - outLeft);
    return out;
}
