// Feeds arbitrary bytes to the settings-file text as a settings file's read and save take it: the
// INI reader must take what it is given without an assertion, and a file with keys set must read
// again with those keys.
#include "ConfigurationFile.h"

#include <wx/fileconf.h>
#include <wx/mstream.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace
{
void Trap(const wxString& file, int line, const wxString&, const wxString& condition, const wxString& message)
{
    std::fprintf(stderr, "assertion %s (%s) at %s:%d\n", static_cast<const char*>(condition.utf8_str()),
                 static_cast<const char*>(message.utf8_str()), static_cast<const char*>(file.utf8_str()), line);
    __builtin_trap();
}

// What the reader makes of the text, as the settings are read.
void Read(const SettingsText& text, const char* key, const wxString& expected)
{
    const std::string bytes = text.ReaderText();
    wxMemoryInputStream in(bytes.data(), bytes.size());
    wxFileConfig config(in, wxConvUTF8);
    config.SetExpandEnvVars(false);
    wxString value;
    if (key && (!config.Read(key, &value) || value != expected))
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (wxSetAssertHandler(Trap), true);
    (void)installed;
    SettingsText text;
    if (!text.Parse(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    Read(text, nullptr, {});
    text.Set("Info", "User", "User=fuzz");
    text.Set("", "delayTime", "delayTime=7");
    SettingsText saved;
    if (!saved.Parse(text.Bytes()))
        __builtin_trap();
    Read(saved, "/Info/User", "fuzz");
    Read(saved, "/delayTime", "7");
    return 0;
}
