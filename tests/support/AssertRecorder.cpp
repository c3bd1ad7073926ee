/*
 * Replaces the toolkit's assertion handler so that an assertion raised while any ExpectAssertions
 * scope is alive is recorded, and any other fails the running test. A mutex guards the shared
 * scope count and condition list, so assertions from several threads are recorded safely.
 */
#include "AssertRecorder.h"

#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/string.h>

#include <mutex>

namespace
{
std::mutex g_mutex;
int g_scopes = 0;
std::vector<std::string> g_conditions;

void Handler(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_scopes > 0)
    {
        g_conditions.push_back(cond.ToStdString());
        return;
    }
    ADD_FAILURE() << "unexpected assertion \"" << cond.ToStdString() << "\" " << msg.ToStdString() << " in "
                  << func.ToStdString() << " at " << file.ToStdString() << ":"
                  << line;
}
} // namespace

namespace AssertRecorder
{
void Install()
{
    wxSetAssertHandler(Handler);
}

ExpectAssertions::ExpectAssertions()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Only the outermost scope clears the list: an outer scope takes the count from 0 to 1 and
    // clears it, a nested one from 1 to 2 keeps what was recorded.
    if (g_scopes++ == 0)
        g_conditions.clear();
}

ExpectAssertions::~ExpectAssertions()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    --g_scopes;
}

std::vector<std::string> ExpectAssertions::Conditions() const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_conditions;
}
} // namespace AssertRecorder
