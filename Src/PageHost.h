#pragma once

#include <wx/string.h>

// What a chamber page needs from the window that holds it: only the title. The main window
// implements it; the page keeps a pointer that may be null (a page made on its own, in a test).
class PageHost
{
public:
    virtual ~PageHost() = default;

    // Shows the data file's name in the title; an empty name shows the plain title.
    virtual void UpdateTitle(const wxString& fileName) = 0;
};
