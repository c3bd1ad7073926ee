// main() of the test binaries that open windows; they run under xvfb-run.
#include "AssertRecorder.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <cstdio>

namespace
{
// Starts the toolkit without the base class's command-line handling, which would
// reject GoogleTest's options.
class TestApp : public wxApp
{
public:
    bool OnInit() override
    {
        // The locale the program sets at start, so that validators, separators and number texts
        // act in the tests as they do for users (',' separates thousands there).
        {
            wxLogNull quiet;
            m_locale.Init(wxLANGUAGE_ENGLISH_US, wxLOCALE_LOAD_DEFAULT);
        }
        wxInitAllImageHandlers();
        return true;
    }

private:
    wxLocale m_locale;
};
} // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

// Under ThreadSanitizer: GTK starts threads of its own (GLib, GIO, fontconfig) whose locking the
// uninstrumented libraries hide, so their heap calls show as races, and GDK releases its lock at
// exit without having taken it. Only calls made from inside those libraries and that lock are
// left out; our own code stays fully watched. Unused in other builds.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libglib-2.0.so.0\n"
           "called_from_lib:libgio-2.0.so.0\n"
           "called_from_lib:libgobject-2.0.so.0\n"
           "called_from_lib:libfontconfig.so.1\n"
           "called_from_lib:libgdk-3.so.0\n"
           "mutex:libgdk-3.so.0\n"
           "mutex:libgtk-3.so.0\n";
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    AssertRecorder::Install();
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "cannot start the toolkit (no display?): run under xvfb-run -a\n");
        return 1;
    }
    // Messages go to standard error, where the test log keeps them: the toolkit's own target would
    // show them in a modal box at the next idle or at exit, with nobody there to answer it.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxTheApp->CallOnInit();
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
