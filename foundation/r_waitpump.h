#pragma once
// The pump of a long operation: while the main thread works and handles no
// messages, the busy window (in a higher layer) registers a routine that lets
// the desktop talk to the windows and shows its newest frame. The foundation
// runs it whenever a long operation reports in (Tos::ClearNull) or only asks
// whether the user has cancelled (the busy window's progress sink). Every
// queued message stays queued.
//
// Main thread only; calls from other threads do nothing.
#include <functional>

namespace korvane {

// Registers the pump; an empty function goes back to reading the desktop only.
void setWaitPump(std::function<void()> pump);
// Runs the registered pump, else reads the desktop's events into the queue.
void runWaitPump();
// runWaitPump at most every 20 ms, for loops that poll many times a second.
void pollWaitPump();

} // namespace korvane
