#pragma once
// Shared libraries that the window layer opens on the first call of one of
// their functions instead of at the program's start: SDL (which maps some
// fifty audio, D-Bus, Wayland and X libraries of its own) and Xlib. A command
// that never opens a window, plays a sound or reads the clipboard never maps
// them. The window layer calls SDL_... and X... functions as usual: the stubs
// in vcl_lazy_sdl.cpp and vcl_lazy_x11.cpp stand in for them. Only
// platform/vcl sources include this header.
#include <atomic>

namespace korvane::platform {

struct TlazyLibrary;
extern TlazyLibrary lazySdl;  // libSDL2-2.0.so.0
extern TlazyLibrary lazyXlib; // libX11.so.6

// The address of `name` in `lib`, opening the library on first use (from the
// system's library path, by its versioned name) and caching the address in
// `slot`. nullptr when the library cannot be opened or lacks the function; the
// cause is then in lazyLoadError(). Thread-safe.
void* lazySymbol(TlazyLibrary& lib, const char* name, std::atomic<void*>& slot);

// Why the last library or function could not be found ("" when none failed),
// copied for the calling thread: valid until its next call on that thread.
const char* lazyLoadError();

// Whether `lib` has been opened in this process.
bool lazyLoaded(const TlazyLibrary& lib);

} // namespace korvane::platform
