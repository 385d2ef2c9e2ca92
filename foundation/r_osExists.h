#pragma once
// Whether the environment object `os` exists: a source that reaches it only
// through a topic's accessor (r_os_*.h) asks here first where it may run
// before createOs() or after freeOs().

namespace korvane {

// True while the environment object exists.
bool osExists();

} // namespace korvane
