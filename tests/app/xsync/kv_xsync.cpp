// kv_xsync WINDOW [ROUNDS] [SECONDS]: waits until the program owning the X
// window has taken in everything sent to it so far.
//
// The program's windows answer the desktop's _NET_WM_PING from their event
// loop: a ping is answered only once the loop has read every event queued
// before it, and the next ping only after the loop has come round again, so
// ROUNDS pings in a row (each sent when the last is answered) mean the
// program handled the input the session gave it before the first one. A
// session calls this after each click and key instead of sleeping for a
// time that a loaded machine may not keep.
//
// Exit 0 when every ping was answered, 1 when one was not within SECONDS
// (default 30), 2 when the window does not take pings or cannot be reached.
//
// kv_xsync WINDOW --close: asks the window to close as the desktop does
// when its title bar's close cross is pressed (WM_DELETE_WINDOW); exit 0
// when sent, 2 when the window does not take the request.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool kvXsyncFailed = false;

int kvXsyncOnError(Display*, XErrorEvent*) {
  kvXsyncFailed = true;
  return 0;
}

// Sends the window a WM_PROTOCOLS message of the protocol with two values.
void kvXsyncSend(Display* d, Window w, Atom protocols, Atom protocol, long a, long b) {
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = protocols;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(protocol);
  e.xclient.data.l[1] = a;
  e.xclient.data.l[2] = b;
  XSendEvent(d, w, False, NoEventMask, &e);
  XSync(d, False);
}

// Whether the window lists the protocol among those it takes.
bool kvXsyncTakesPings(Display* d, Window w, Atom ping) {
  Atom* protocols = nullptr;
  int n = 0;
  if (!XGetWMProtocols(d, w, &protocols, &n)) return false;
  bool found = false;
  for (int i = 0; i < n; ++i) found = found || protocols[i] == ping;
  XFree(protocols);
  return found;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kv_xsync WINDOW [ROUNDS] [SECONDS]\n");
    return 2;
  }
  const Window w = std::strtoul(argv[1], nullptr, 0);
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const int seconds = argc > 3 ? std::atoi(argv[3]) : 30;
  Display* d = XOpenDisplay(nullptr);
  if (!d || w == 0) return 2;
  XSetErrorHandler(kvXsyncOnError);
  const Window root = DefaultRootWindow(d);
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
  if (argc > 2 && std::strcmp(argv[2], "--close") == 0) {
    const Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
    if (!kvXsyncTakesPings(d, w, del) || kvXsyncFailed) {
      XCloseDisplay(d);
      return 2;
    }
    kvXsyncSend(d, w, protocols, del, CurrentTime, 0);
    const bool failed = kvXsyncFailed;
    XCloseDisplay(d);
    return failed ? 2 : 0;
  }
  if (!kvXsyncTakesPings(d, w, ping) || kvXsyncFailed) {
    XCloseDisplay(d);
    return 2;
  }
  // The answer is sent to the root window for its substructure listeners. A
  // window that goes away (the program quitting) answers nothing: its
  // destruction ends the wait.
  XSelectInput(d, root, SubstructureNotifyMask);
  XSelectInput(d, w, StructureNotifyMask);
  XSync(d, False);
  using clock = std::chrono::steady_clock;
  for (int r = 0; r < rounds; ++r) {
    const long stamp = 0x4b560000L + r;
    kvXsyncSend(d, w, protocols, ping, stamp, static_cast<long>(w));
    if (kvXsyncFailed) {
      XCloseDisplay(d);
      return 2;
    }
    const auto until = clock::now() + std::chrono::seconds(seconds);
    bool answered = false;
    while (!answered) {
      while (!answered && XPending(d)) {
        XEvent a;
        XNextEvent(d, &a);
        if ((a.type == DestroyNotify && a.xdestroywindow.window == w) ||
            (a.type == UnmapNotify && a.xunmap.window == w)) {
          XCloseDisplay(d);
          return 0;
        }
        answered = a.type == ClientMessage && a.xclient.message_type == protocols &&
                   static_cast<Atom>(a.xclient.data.l[0]) == ping && a.xclient.data.l[1] == stamp;
      }
      if (answered) break;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - clock::now()).count();
      if (left <= 0) {
        XCloseDisplay(d);
        return 1;
      }
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, static_cast<int>(left));
    }
  }
  XCloseDisplay(d);
  return 0;
}
