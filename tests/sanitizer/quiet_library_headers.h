// Included ahead of every C++ file in the sanitizer builds (see the top CMakeLists.txt).
// With AddressSanitizer's instrumentation gcc 12 warns -Wmaybe-uninitialized inside libstdc++'s
// <regex> (a std::function moved in its automaton) and Boost.Signals2 (the optional in a slot's
// group key), and reports those warnings although they lie wholly in system headers (it counts a
// system header as user code once inlining is involved). gcc decides such a warning by the
// pragma in force where each inlined frame lies, so these headers are read here first with the
// warning ignored; include guards keep every later include of them in this region. Our own code
// lies outside it and keeps the warning.
#pragma once
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#include <boost/signals2/signal.hpp>
#pragma GCC diagnostic pop
