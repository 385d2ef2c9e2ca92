#pragma once
// The key presses still waiting in the desktop's queue.
//
// Main thread only.
#include <cstdint>

namespace korvane {

// Drops every press and release of the virtual key vk that waits in the
// queue (other events keep their order), and forgets that vk was pressed
// since the last GetAsyncKeyState. A key that stopped a long operation then
// does not reach the window shown next.
void DiscardKeyEvents(int32_t vk);

} // namespace korvane
