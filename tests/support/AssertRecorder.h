#pragma once

#include <string>
#include <vector>

// Takes over the toolkit's assertion handler for tests: an assertion inside an
// ExpectAssertions scope is recorded for the test to check; any other fails the running test.
// (The toolkit's own handler would open a dialog and hang a test under Xvfb.)
namespace AssertRecorder
{
// Installs the handler; the test mains do this once.
void Install();

class ExpectAssertions
{
public:
    ExpectAssertions();
    ~ExpectAssertions();
    ExpectAssertions(const ExpectAssertions&) = delete;
    ExpectAssertions& operator=(const ExpectAssertions&) = delete;

    // Condition texts recorded so far in this scope, in order.
    std::vector<std::string> Conditions() const;
};
} // namespace AssertRecorder
