#pragma once
// The main loop's units of work: each message, desktop event or queued call
// the loop takes is one, and those taken by loops nested inside it (modal
// forms, menus) belong to it.
#include <cstdint>

namespace korvane {

// The number of the outermost unit of work the main loop is handling; 0
// outside any (before the loop runs, or in a run without one).
uint64_t applicationWorkSerial();

} // namespace korvane
