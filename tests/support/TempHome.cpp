/*
 * Makes a private home folder with mkdtemp for the object's lifetime and points HOME at it. The
 * destructor puts back the earlier HOME and XDG_DATA_HOME values and deletes the folder with all
 * it holds.
 */
#include "TempHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

TempHome::TempHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-home-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in the string itself, which then holds the created folder's
    // path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    if (const char* home = std::getenv("HOME"))
    {
        m_hadHome = true;
        m_oldHome = home;
    }
    if (const char* xdg = std::getenv("XDG_DATA_HOME"))
    {
        m_hadXdg = true;
        m_oldXdg = xdg;
    }
    setenv("HOME", m_path.c_str(), 1);
    // Without XDG_DATA_HOME the user data folder falls back to HOME's .local/share, which is where
    // SettingsDir points.
    unsetenv("XDG_DATA_HOME");
}

TempHome::~TempHome()
{
    if (m_hadHome)
        setenv("HOME", m_oldHome.c_str(), 1);
    else
        unsetenv("HOME");
    if (m_hadXdg)
        setenv("XDG_DATA_HOME", m_oldXdg.c_str(), 1);
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempHome::SettingsDir() const
{
    return m_path + "/.local/share/Kelvara/Vantrel";
}
