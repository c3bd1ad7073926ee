// The real application object, with the toolkit's log on standard error instead of message boxes.
#include "QelNorm.h"

#include <wx/log.h>

namespace
{
class LoggingApp : public MyApp
{
public:
    bool OnInit() override
    {
        delete wxLog::SetActiveTarget(new wxLogStderr);
        return MyApp::OnInit();
    }
};
} // namespace

wxIMPLEMENT_APP(LoggingApp);
