// Start-up of the preloadable simulator: the instruments the environment names are attached when
// the program first calls hidapi, so other programs that inherit the variables stay quiet.
#include "HidSimulator.h"

#include <cstdio>

namespace
{
void AttachConfiguredInstruments()
{
    std::vector<std::string> errors;
    const std::vector<hidsim::DeviceId> attached = hidsim::ConfigureFromEnvironment(errors);
    for (const std::string& error : errors)
        std::fprintf(stderr, "hidsim: ignored %s\n", error.c_str());
    std::fprintf(stderr, "hidsim: %zu simulated instrument(s) attached\n", attached.size());
}

__attribute__((constructor)) void RegisterSimulatedInstruments()
{
    hidsim::SetFirstUseHook(&AttachConfiguredInstruments);
}
} // namespace
