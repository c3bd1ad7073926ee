#include "QelNorm.h"

#include <wx/frame.h>

bool MyApp::OnInit()
{
    if (!wxApp::OnInit())
        return false;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Vantrel");
    frame->Show();
    return true;
}
