#pragma once

#include <wx/app.h>

// The application object: start-up and shut-down.
class MyApp : public wxApp
{
public:
    bool OnInit() override;
};
