#pragma once

#include "Configuration.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/snglinst.h>

#include <memory>

namespace dc
{
namespace async
{
class TaskHandle;
}
} // namespace dc

// The application object: locale, application-wide settings, one instance per user, the device
// task on the pool, the main window, and an orderly stop of the pool at the end.
class MyApp : public wxApp
{
public:
    bool OnInit() override;
    int OnExit() override;

private:
    void OnIdle(wxIdleEvent& event);

    std::unique_ptr<wxSingleInstanceChecker> m_checker;
    wxLocale m_locale;
    AppConfiguration m_appConfiguration;
};

// Queues the device task on the pool: it starts the instrument's polling loop and then idles
// until the pool's stop event is set.
dc::async::TaskHandle StartDeviceTask();
