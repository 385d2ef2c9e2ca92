// Stand-ins for the Xlib functions the platform layer calls (the pointer read
// from the server, transient windows, the error handler, the Xinerama
// screens). Each resolves its Xlib function on its first call, opening libX11
// then, and forwards to it; when Xlib cannot be opened each fails as Xlib
// would without a server (no display, no pointer, nothing done).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/vcl/vcl_lazy.h"

#define KV_LAZY_X11_VALUE(ret, name, failure, params, args)                                        \
  extern "C" ret name params {                                                                     \
    static std::atomic<void*> slot{nullptr};                                                       \
    void* f = korvane::platform::lazySymbol(korvane::platform::lazyXlib, #name, slot);             \
    if (!f) return failure;                                                                        \
    return reinterpret_cast<ret(*) params>(f) args;                                                \
  }

KV_LAZY_X11_VALUE(Display*, XOpenDisplay, nullptr, (_Xconst char* name), (name))
KV_LAZY_X11_VALUE(int, XCloseDisplay, 0, (Display * d), (d))
KV_LAZY_X11_VALUE(int, XFlush, 0, (Display * d), (d))
KV_LAZY_X11_VALUE(int, XFree, 0, (void* data), (data))
KV_LAZY_X11_VALUE(Bool, XQueryPointer, False,
                  (Display * d, Window w, Window* root, Window* child, int* rootX, int* rootY,
                   int* winX, int* winY, unsigned int* mask),
                  (d, w, root, child, rootX, rootY, winX, winY, mask))
KV_LAZY_X11_VALUE(XErrorHandler, XSetErrorHandler, nullptr, (XErrorHandler handler), (handler))
KV_LAZY_X11_VALUE(int, XSetTransientForHint, 0, (Display * d, Window w, Window owner),
                  (d, w, owner))

#undef KV_LAZY_X11_VALUE
