#pragma once

#include <string>

// Points HOME and XDG_DATA_HOME at a fresh temporary folder for the lifetime of the object, so
// settings files land there; removes the folder and restores the variables afterwards.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& Path() const { return m_path; }
    // The folder where the settings files live under this home.
    std::string SettingsDir() const;

private:
    std::string m_path;
    std::string m_oldHome;
    std::string m_oldXdg;
    bool m_hadHome = false;
    bool m_hadXdg = false;
};
