// The yardstick for the application's start-up: a toolkit frame and nothing else, built and
// started the same way as the application.
#include <wx/app.h>
#include <wx/frame.h>

namespace
{
class BareApp : public wxApp
{
public:
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Bare frame");
        frame->Show(true);
        return true;
    }
};
} // namespace

wxIMPLEMENT_APP(BareApp);
