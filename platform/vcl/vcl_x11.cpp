// The pointer read straight from the X server. SDL's global mouse state on
// X11 is refreshed only by the input events SDL listens to, which do not
// include pointer moves outside the program's windows; the server itself
// always knows where the pointer is. Kept in its own source because Xlib's
// macros clash with ordinary names.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

#include <cstring>
#include <memory>

#include "platform/vcl/vcl_internal.h"

namespace korvane {

namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// A connection of our own to the server SDL uses ($DISPLAY), opened on first use.
Display* pointerDisplay() {
  static std::unique_ptr<Display, DisplayCloser> d(XOpenDisplay(nullptr));
  return d.get();
}

} // namespace

bool sdlOnX11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "x11") == 0;
}

bool x11Pointer(int32_t& x, int32_t& y, uint32_t& buttons) {
  if (!sdlOnX11()) return false;
  Display* d = pointerDisplay();
  if (!d) return false;
  for (int s = 0; s < ScreenCount(d); ++s) {
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    // True only on the screen that holds the pointer.
    if (!XQueryPointer(d, RootWindow(d, s), &root, &child, &rx, &ry, &wx, &wy, &mask)) continue;
    x = rx;
    y = ry;
    buttons = ((mask & Button1Mask) ? SDL_BUTTON_LMASK : 0) |
              ((mask & Button2Mask) ? SDL_BUTTON_MMASK : 0) |
              ((mask & Button3Mask) ? SDL_BUTTON_RMASK : 0);
    return true;
  }
  return false;
}

bool x11SetTransientFor(SDL_Window* window, SDL_Window* owner) {
  SDL_SysWMinfo a, b;
  SDL_VERSION(&a.version);
  SDL_VERSION(&b.version);
  if (!window || !owner || !SDL_GetWindowWMInfo(window, &a) || !SDL_GetWindowWMInfo(owner, &b) ||
      a.subsystem != SDL_SYSWM_X11 || b.subsystem != SDL_SYSWM_X11)
    return false;
  XSetTransientForHint(a.info.x11.display, a.info.x11.window, b.info.x11.window);
  XFlush(a.info.x11.display);
  return true;
}

namespace {

XErrorHandler previousErrorHandler = nullptr;

// SDL wakes its waiting event loop from another thread by sending a client
// message to one of the program's windows over a connection of its own. When
// the loop woke for another reason meanwhile and closed that window, the
// server may take the destroy first and answer the send with BadWindow: the
// message had no one left to reach, and nothing else is wrong.
int toleratingErrorHandler(Display* d, XErrorEvent* e) {
  if (e->error_code == BadWindow && e->request_code == X_SendEvent) return 0;
  return previousErrorHandler ? previousErrorHandler(d, e) : 0;
}

} // namespace

void x11AfterVideoInit() {
  if (!sdlOnX11()) return;
  // The forms' own pixel buffers show through the plain window surface. With
  // acceleration on, the first surface of a window makes SDL destroy the
  // window and create another one for OpenGL: its id changes under whoever
  // found it (an automation tool, a screen grabber), and every window carries
  // a GL context that draws nothing. Other drivers keep SDL's choice (some
  // have no plain surface). SDL reads the hint when it makes the first window
  // surface, after this.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const XErrorHandler before = XSetErrorHandler(toleratingErrorHandler);
  if (before != toleratingErrorHandler) previousErrorHandler = before;
  // The server's own events come too, each just before SDL's event made
  // from it: a button press's server time is when the user pressed, where
  // SDL stamps the press when the program gets round to reading it.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool x11PressTime(const SDL_Event& e, uint8_t& button, uint32_t& time) {
  if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11)
    return false;
  const XEvent& x = e.syswm.msg->msg.x11.event;
  if (x.type != ButtonPress) return false;
  button = uint8_t(x.xbutton.button); // 1 left, 2 middle, 3 right, as SDL numbers them
  time = uint32_t(x.xbutton.time);
  return true;
}

} // namespace korvane
