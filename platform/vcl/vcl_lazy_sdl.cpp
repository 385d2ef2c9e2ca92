// Stand-ins for the SDL functions the platform layer calls. Each resolves its
// SDL function on its first call (opening libSDL2 then) and forwards to it.
// When SDL cannot be opened, each returns SDL's own failure value for it (-1,
// nullptr, 0, SDL_FALSE, or nothing), and SDL_GetError tells why, so callers
// report "no display: cannot open the SDL library ..." through their usual
// error path. A function new to SDL 2.0.18 or later that an older library lacks
// fails the same way.
//
// Also: the loader shared with vcl_lazy_x11.cpp (lazySymbol, lazyLoadError).
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/vcl/vcl_lazy.h"

namespace korvane::platform {

struct TlazyLibrary {
  const char* soname;
  std::once_flag once;
  std::atomic<void*> handle{nullptr};
};

TlazyLibrary lazySdl{"libSDL2-2.0.so.0", {}, {}};
TlazyLibrary lazyXlib{"libX11.so.6", {}, {}};

namespace {

// The cause of the last failure to open a library or find a function in it.
std::mutex lazyErrorMutex;
char lazyErrorText[512];

void setLazyError(const std::string& text) {
  std::lock_guard<std::mutex> lock(lazyErrorMutex);
  std::snprintf(lazyErrorText, sizeof lazyErrorText, "%s", text.c_str());
}

} // namespace

const char* lazyLoadError() {
  // A copy per thread, so that a failure on another thread cannot change the
  // text while the caller reads it.
  thread_local char copy[sizeof lazyErrorText];
  std::lock_guard<std::mutex> lock(lazyErrorMutex);
  std::memcpy(copy, lazyErrorText, sizeof copy);
  return copy;
}

bool lazyLoaded(const TlazyLibrary& lib) {
  return lib.handle.load(std::memory_order_acquire) != nullptr;
}

void* lazySymbol(TlazyLibrary& lib, const char* name, std::atomic<void*>& slot) {
  if (void* f = slot.load(std::memory_order_acquire)) return f;
  std::call_once(lib.once, [&lib] {
    // A bare versioned name: found on the system's library path only.
    void* h = dlopen(lib.soname, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      const char* why = dlerror();
      setLazyError(std::string("cannot open the library ") + lib.soname + ": " +
                   (why ? why : "not found"));
    }
    lib.handle.store(h, std::memory_order_release);
  });
  void* h = lib.handle.load(std::memory_order_acquire);
  if (!h) return nullptr;
  void* f = dlsym(h, name);
  if (!f) {
    const std::string why = std::string("the library ") + lib.soname + " has no function " + name;
    setLazyError(why);
    // SDL_GetError answers from SDL itself once SDL is open: tell it too.
    using SetErrorFn = int (*)(const char*, ...);
    if (&lib == &lazySdl)
      if (auto setError = reinterpret_cast<SetErrorFn>(dlsym(h, "SDL_SetError")))
        setError("%s", why.c_str());
    return nullptr;
  }
  slot.store(f, std::memory_order_release);
  return f;
}

} // namespace korvane::platform

// Each stand-in: its SDL signature, its failure value, and the call forwarded.
#define KV_LAZY_SDL_FUNCTIONS(F, V)                                                                \
  V(SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))                                          \
  F(int, SDL_ConvertPixels, -1,                                                                    \
    (int width, int height, Uint32 src_format, const void* src, int src_pitch, Uint32 dst_format,  \
     void* dst, int dst_pitch),                                                                    \
    (width, height, src_format, src, src_pitch, dst_format, dst, dst_pitch))                       \
  F(SDL_Cursor*, SDL_CreateColorCursor, nullptr, (SDL_Surface * surface, int hot_x, int hot_y),    \
    (surface, hot_x, hot_y))                                                                       \
  F(SDL_Surface*, SDL_CreateRGBSurfaceWithFormat, nullptr,                                         \
    (Uint32 flags, int width, int height, int depth, Uint32 format),                               \
    (flags, width, height, depth, format))                                                         \
  F(SDL_Cursor*, SDL_CreateSystemCursor, nullptr, (SDL_SystemCursor id), (id))                     \
  F(SDL_Window*, SDL_CreateWindow, nullptr,                                                        \
    (const char* title, int x, int y, int w, int h, Uint32 flags), (title, x, y, w, h, flags))     \
  V(SDL_DestroyWindow, (SDL_Window * window), (window))                                            \
  F(Uint8, SDL_EventState, 0, (Uint32 type, int state), (type, state))                             \
  V(SDL_FreeCursor, (SDL_Cursor * cursor), (cursor))                                               \
  V(SDL_FreeSurface, (SDL_Surface * surface), (surface))                                           \
  V(SDL_FreeWAV, (Uint8 * audio_buf), (audio_buf))                                                 \
  F(char*, SDL_GetClipboardText, nullptr, (void), ())                                              \
  F(int, SDL_GetCurrentDisplayMode, -1, (int displayIndex, SDL_DisplayMode* mode),                 \
    (displayIndex, mode))                                                                          \
  F(const char*, SDL_GetCurrentVideoDriver, nullptr, (void), ())                                   \
  F(int, SDL_GetDisplayBounds, -1, (int displayIndex, SDL_Rect* rect), (displayIndex, rect))       \
  F(int, SDL_GetDisplayDPI, -1, (int displayIndex, float* ddpi, float* hdpi, float* vdpi),         \
    (displayIndex, ddpi, hdpi, vdpi))                                                              \
  F(const char*, SDL_GetDisplayName, nullptr, (int displayIndex), (displayIndex))                  \
  F(int, SDL_GetDisplayUsableBounds, -1, (int displayIndex, SDL_Rect* rect), (displayIndex, rect)) \
  F(const char*, SDL_GetError, korvane::platform::lazyLoadError(), (void), ())                     \
  F(Uint32, SDL_GetGlobalMouseState, 0, (int* x, int* y), (x, y))                                  \
  F(const Uint8*, SDL_GetKeyboardState, nullptr, (int* numkeys), (numkeys))                        \
  F(int, SDL_GetNumVideoDisplays, -1, (void), ())                                                  \
  F(Uint32, SDL_GetQueuedAudioSize, 0, (SDL_AudioDeviceID dev), (dev))                             \
  F(Uint32, SDL_GetWindowFlags, 0, (SDL_Window * window), (window))                                \
  F(SDL_Window*, SDL_GetWindowFromID, nullptr, (Uint32 id), (id))                                  \
  F(SDL_Window*, SDL_GetKeyboardFocus, nullptr, (void), ())                                        \
  F(Uint32, SDL_GetWindowID, 0, (SDL_Window * window), (window))                                   \
  V(SDL_GetWindowPosition, (SDL_Window * window, int* x, int* y), (window, x, y))                  \
  V(SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))                      \
  F(SDL_Surface*, SDL_GetWindowSurface, nullptr, (SDL_Window * window), (window))                  \
  F(SDL_bool, SDL_GetWindowWMInfo, SDL_FALSE, (SDL_Window * window, SDL_SysWMinfo * info),         \
    (window, info))                                                                                \
  F(SDL_bool, SDL_HasClipboardText, SDL_FALSE, (void), ())                                         \
  V(SDL_HideWindow, (SDL_Window * window), (window))                                               \
  F(int, SDL_InitSubSystem, -1, (Uint32 flags), (flags))                                           \
  F(SDL_AudioSpec*, SDL_LoadWAV_RW, nullptr,                                                       \
    (SDL_RWops * src, int freesrc, SDL_AudioSpec* format, Uint8** audio_buf, Uint32* audio_len),   \
    (src, freesrc, format, audio_buf, audio_len))                                                  \
  F(int, SDL_LockSurface, -1, (SDL_Surface * surface), (surface))                                  \
  V(SDL_MinimizeWindow, (SDL_Window * window), (window))                                           \
  F(SDL_AudioDeviceID, SDL_OpenAudioDevice, 0,                                                     \
    (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,     \
     int allowed_changes),                                                                         \
    (device, iscapture, desired, obtained, allowed_changes))                                       \
  V(SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))                  \
  F(int, SDL_PeepEvents, -1,                                                                       \
    (SDL_Event * events, int numevents, SDL_eventaction action, Uint32 minType, Uint32 maxType),   \
    (events, numevents, action, minType, maxType))                                                 \
  F(int, SDL_PollEvent, 0, (SDL_Event * event), (event))                                           \
  V(SDL_PumpEvents, (void), ())                                                                    \
  F(int, SDL_PushEvent, -1, (SDL_Event * event), (event))                                          \
  V(SDL_QuitSubSystem, (Uint32 flags), (flags))                                                    \
  F(int, SDL_QueueAudio, -1, (SDL_AudioDeviceID dev, const void* data, Uint32 len),                \
    (dev, data, len))                                                                              \
  F(SDL_RWops*, SDL_RWFromFile, nullptr, (const char* file, const char* mode), (file, mode))       \
  V(SDL_RaiseWindow, (SDL_Window * window), (window))                                              \
  F(Uint32, SDL_RegisterEvents, 0, (int numevents), (numevents))                                   \
  F(int, SDL_SetClipboardText, -1, (const char* text), (text))                                     \
  V(SDL_SetCursor, (SDL_Cursor * cursor), (cursor))                                                \
  F(SDL_bool, SDL_SetHint, SDL_FALSE, (const char* name, const char* value), (name, value))        \
  F(const char*, SDL_GetHint, nullptr, (const char* name), (name))                                 \
  V(SDL_SetTextInputRect, (const SDL_Rect* rect), (rect))                                          \
  V(SDL_SetWindowAlwaysOnTop, (SDL_Window * window, SDL_bool on_top), (window, on_top))            \
  V(SDL_SetWindowBordered, (SDL_Window * window, SDL_bool bordered), (window, bordered))           \
  F(int, SDL_SetWindowInputFocus, -1, (SDL_Window * window), (window))                             \
  V(SDL_SetWindowIcon, (SDL_Window * window, SDL_Surface * icon), (window, icon))                  \
  V(SDL_SetWindowMinimumSize, (SDL_Window * window, int min_w, int min_h), (window, min_w, min_h)) \
  F(int, SDL_SetWindowModalFor, -1, (SDL_Window * modal_window, SDL_Window * parent_window),       \
    (modal_window, parent_window))                                                                 \
  F(int, SDL_SetWindowOpacity, -1, (SDL_Window * window, float opacity), (window, opacity))        \
  F(int, SDL_SetWindowMouseRect, -1, (SDL_Window * window, const SDL_Rect* rect), (window, rect))  \
  V(SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y))                    \
  V(SDL_SetWindowResizable, (SDL_Window * window, SDL_bool resizable), (window, resizable))        \
  V(SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))                        \
  V(SDL_SetWindowTitle, (SDL_Window * window, const char* title), (window, title))                 \
  F(int, SDL_ShowCursor, -1, (int toggle), (toggle))                                               \
  V(SDL_ShowWindow, (SDL_Window * window), (window))                                               \
  V(SDL_UnlockSurface, (SDL_Surface * surface), (surface))                                         \
  F(int, SDL_UpdateWindowSurfaceRects, -1,                                                         \
    (SDL_Window * window, const SDL_Rect* rects, int numrects), (window, rects, numrects))         \
  F(int, SDL_WaitEventTimeout, 0, (SDL_Event * event, int timeout), (event, timeout))              \
  F(int, SDL_WarpMouseGlobal, -1, (int x, int y), (x, y))                                          \
  F(Uint32, SDL_WasInit, 0, (Uint32 flags), (flags))                                               \
  V(SDL_free, (void* mem), (mem))

#define KV_LAZY_SDL_VALUE(ret, name, failure, params, args)                                        \
  extern "C" ret name params {                                                                     \
    static std::atomic<void*> slot{nullptr};                                                       \
    void* f = korvane::platform::lazySymbol(korvane::platform::lazySdl, #name, slot);              \
    if (!f) return failure;                                                                        \
    return reinterpret_cast<ret(*) params>(f) args;                                                \
  }
#define KV_LAZY_SDL_VOID(name, params, args)                                                       \
  extern "C" void name params {                                                                    \
    static std::atomic<void*> slot{nullptr};                                                       \
    if (void* f = korvane::platform::lazySymbol(korvane::platform::lazySdl, #name, slot))          \
      reinterpret_cast<void(*) params>(f) args;                                                    \
  }

KV_LAZY_SDL_FUNCTIONS(KV_LAZY_SDL_VALUE, KV_LAZY_SDL_VOID)

#undef KV_LAZY_SDL_VALUE
#undef KV_LAZY_SDL_VOID
#undef KV_LAZY_SDL_FUNCTIONS
