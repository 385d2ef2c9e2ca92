// Tapplication: the main loop, nested loops, the message hook and posted
// messages; its delayed calls and Ttimer run on the loop's core (pl_loop.h).
#include "platform/core/pl_error.h"
#include "platform/core/pl_loop.h"
#include "platform/vcl/keyqueue.h"
#include "platform/vcl/screen.h"
#include "platform/vcl/vcl_exception.h"
#include "platform/vcl/vcl_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace korvane {

Tapplication& Application() {
  static Tapplication app;
  return app;
}

Tapplication::Tapplication() : fimpl(std::make_unique<Impl>()) {
  platform::loopTicks(); // the clock starts no later than the application
  // The display list below the window layer reads the desktop's displays here.
  platform::setDisplayReader(&Tscreen::ReadDesktop);
}

Tapplication::~Tapplication() {
  fimpl->closed = true;
  fimpl->hintWindow.reset();
  for (auto& [id, c] : fimpl->systemCursors) SDL_FreeCursor(c);
  fimpl->systemCursors.clear();
}

bool Tapplication::Initialize() {
  Impl& d = *fimpl;
  if (d.initTried) {
    if (!d.video) platform::setLastError("no display: windows cannot be shown");
    return d.video;
  }
  d.initTried = true;
  // The thread that starts the application is its main thread, whichever
  // thread made the application object (another thread may reach it first to
  // queue a call, before the program's start-up has run).
  platform::setMainThread();
  // The long operations' pump and key discard below the window layer reach the desktop here.
  platform::setDesktopPump([] { Application().PumpDesktop(); });
  platform::setKeyDiscard([](int32_t vk) { DiscardKeyEvents(vk); });
  // The program reports fatal signals itself; SDL must not turn them into quit events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Without the poll sentinel, an empty poll means an empty queue; the loop
  // bounds its own rounds instead.
  SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    d.video = d.events = true;
    x11AfterVideoInit();
  } else {
    const std::string why = SDL_GetError();
    d.events = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    platform::setLastError("no display: " + why);
  }
  if (d.events) {
    d.wakeEvent = SDL_RegisterEvents(1);
    SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
    SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
  }
  return d.video;
}

bool Tapplication::ShowsWindows(std::string& why) {
  Impl& d = *fimpl;
  const auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  // No desktop named at all: said at once, before SDL's own drivers print
  // what they miss on their way to the one that shows nothing.
  if (!d.initTried && !set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
    why = "cannot open the display (DISPLAY is not set): no desktop to show the window on";
    return false;
  }
  // An X display named and no Wayland one: only the X driver is tried, so
  // that a display that does not answer is said here, not after the Wayland
  // driver's own complaint about a missing runtime folder.
  if (!d.initTried && set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  const bool video = Initialize();
  const char* driver = video ? SDL_GetCurrentVideoDriver() : nullptr;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  // Without a desktop SDL falls back to a driver that shows nothing; only a
  // driver asked for by name (the tests, the script runs) may be one.
  const bool invisible =
      driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (video && d.video && !(invisible && !(asked && *asked && strcasecmp(asked, driver) == 0)))
    return true;
  const char* display = std::getenv("DISPLAY");
  why = "cannot open the display " +
        (display && *display ? "\"" + std::string(display) + "\""
                             : std::string("(DISPLAY is not set)")) +
        ": " +
        (video ? "no desktop answered (SDL fell back to its \"" + std::string(driver) + "\" driver)"
               : platform::lastError());
  return false;
}

uint64_t Tapplication::Impl::now() const {
  return platform::loopTicks();
}

uint32_t Tapplication::TickCount() const {
  return uint32_t(fimpl->now());
}

bool Tapplication::IsMainThread() const {
  return platform::isMainThread();
}

void Tapplication::Impl::wake() {
  if (!events || wakeEvent == uint32_t(-1) || wakeEvent == 0) return;
  SDL_Event e{};
  e.type = wakeEvent;
  SDL_PushEvent(&e);
}

bool Tapplication::PostMessage(HWND hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  Impl& d = *fimpl;
  if (d.closed) return platform::fail("the application has ended");
  {
    std::lock_guard<std::mutex> lock(d.postMutex);
    Impl::Posted p;
    p.msg.hwnd = hwnd;
    p.msg.message = message;
    p.msg.wParam = wParam;
    p.msg.lParam = lParam;
    p.msg.time = uint32_t(d.now());
    d.posted.push_back(std::move(p));
  }
  d.wake();
  return true;
}

bool Tapplication::Queue(std::function<void()> call) {
  Impl& d = *fimpl;
  if (d.closed) return platform::fail("the application has ended");
  if (!call) return true;
  {
    std::lock_guard<std::mutex> lock(d.postMutex);
    Impl::Posted p;
    p.call = std::move(call);
    d.posted.push_back(std::move(p));
  }
  d.wake();
  return true;
}

intptr_t Tapplication::SendMessage(HWND hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  Tcontrol* c = Tcontrol::FromHandle(hwnd);
  return c ? c->Perform(message, wParam, lParam) : 0;
}

uint32_t Tapplication::RegisterWindowMessage(const std::string& name) {
  if (name.empty()) return 0;
  Impl& d = *fimpl;
  std::lock_guard<std::mutex> lock(d.nameMutex);
  auto it = d.registered.find(name);
  if (it != d.registered.end()) return it->second;
  if (d.nextRegistered > WM_REGISTERED_LAST) return 0;
  const uint32_t id = d.nextRegistered++;
  d.registered.emplace(name, id);
  return id;
}

uint64_t Tapplication::CallLater(uint32_t ms, std::function<void()> call) {
  return platform::callLater(ms, std::move(call));
}

bool Tapplication::CancelCall(uint64_t id) {
  return platform::cancelCall(id);
}

bool Tapplication::Impl::takePosted(Posted& out) {
  std::lock_guard<std::mutex> lock(postMutex);
  if (posted.empty()) return false;
  out = std::move(posted.front());
  posted.pop_front();
  return true;
}

void Tapplication::Impl::dispatch(Tmsg& m) {
  if (m.hwnd && !Tcontrol::FromHandle(m.hwnd)) return;
  if (m.time == 0) m.time = uint32_t(now());
  if (m.pt.x == 0 && m.pt.y == 0) m.pt = cursor;
  bool handled = false;
  Tapplication& app = Application();
  const Tcontrol* target = m.hwnd ? Tcontrol::FromHandle(m.hwnd) : nullptr;
  const bool menuKey = target && (m.message == WM_KEYDOWN || m.message == WM_KEYUP) &&
                       std::strcmp(target->ClassName(), kMenuViewClass) == 0;
  if (app.onMessage && !menuKey) app.onMessage(m, handled);
  if (handled) return;
  if (m.hwnd) {
    // A handler's exception goes to the application's exception event and the loop goes on.
    if (Tcontrol* c = Tcontrol::FromHandle(m.hwnd)) GuardedCall(c, [&] { c->WndProc(m); });
  } else if (app.onThreadMessage) {
    app.onThreadMessage(m);
  }
}

void Tapplication::Impl::releaseForms() {
  while (!releaseList.empty()) {
    Tform* f = releaseList.back();
    releaseList.pop_back();
    delete f;
  }
}

// One message: a due timer call, a posted message or a desktop event.
// Returns false when nothing was waiting.
static bool processOne(Tapplication::Impl& d) {
  platform::TworkUnit unit;
  if (platform::runDueCall()) return true;
  Tapplication::Impl::Posted p;
  if (d.takePosted(p)) {
    if (p.call)
      p.call();
    else
      d.dispatch(p.msg);
    return true;
  }
  if (d.events) {
    SDL_Event e;
    if (SDL_PollEvent(&e)) {
      d.handleSdlEvent(e);
      return true;
    }
  }
  return false;
}

void Tapplication::ProcessMessages() {
  Impl& d = *fimpl;
  Initialize();
  // Bounded so that a handler that keeps posting cannot starve the caller.
  for (int n = 0; n < 10000 && processOne(d); ++n) d.releaseForms();
  d.releaseForms();
  d.paintAll();
}

void Tapplication::HandleMessage() {
  Impl& d = *fimpl;
  Initialize();
  if (processOne(d)) {
    d.releaseForms();
    return;
  }
  d.paintAll();
  bool done = true;
  if (onIdle) onIdle(done);
  if (!done || d.terminated) return;
  {
    std::lock_guard<std::mutex> lock(d.postMutex);
    if (!d.posted.empty()) return;
  }
  int32_t wait = platform::msToNextCall();
  if (wait == 0) return;
  // Sleeps until an event arrives or the next call is due; posted messages
  // and calls from other threads wake it with a user event.
  if (wait < 0 || wait > 500) wait = 500;
  if (d.events) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, wait)) {
      platform::TworkUnit unit;
      d.handleSdlEvent(e);
    }
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(wait, 10)));
  }
  d.releaseForms();
}

void Tapplication::Run() {
  Initialize();
  while (!fimpl->terminated) HandleMessage();
}

void Tapplication::Terminate() {
  fimpl->terminated = true;
  fimpl->wake();
}

bool Tapplication::Terminated() const {
  return fimpl->terminated;
}
void Tapplication::ResetTerminated() {
  fimpl->terminated = false;
}
Tform* Tapplication::MainForm() const {
  return fimpl->mainForm;
}
void Tapplication::SetMainForm(Tform* form) {
  fimpl->mainForm = form;
}
Tform* Tapplication::ActiveForm() const {
  return fimpl->activeForm;
}
int32_t Tapplication::ModalLevel() const {
  return fimpl->modalLevel;
}
bool Tapplication::DiscardMessage() {
  Impl& d = *fimpl;
  Initialize();
  Impl::Posted p;
  if (d.takePosted(p)) return true;
  if (!d.events) return false;
  SDL_Event e;
  // The layer's own wake-up events are not messages.
  while (SDL_PollEvent(&e)) {
    if (!(d.wakeEvent && e.type == d.wakeEvent)) return true;
  }
  return false;
}

void Tapplication::PumpDesktop() {
  Impl& d = *fimpl;
  Initialize();
  if (d.events) SDL_PumpEvents();
}

bool Tapplication::AbsorbMouseUp(const Tform* form, uint32_t timeoutMs) {
  Impl& d = *fimpl;
  Initialize();
  if (!form || !d.events) return false;
  const uint64_t until = d.now() + timeoutMs;
  for (;;) {
    SDL_PumpEvents();
    SDL_Event evs[64];
    const int n = SDL_PeepEvents(evs, 64, SDL_GETEVENT, SDL_MOUSEBUTTONUP, SDL_MOUSEBUTTONUP);
    bool found = false;
    for (int i = 0; i < n; ++i) {
      const SDL_MouseButtonEvent& b = evs[i].button;
      if (!found && b.button == SDL_BUTTON_LEFT && b.windowID == form->WindowId() &&
          form->WindowId() != 0) {
        found = true;
        d.setKey(VK_LBUTTON, false);
        continue;
      }
      SDL_PushEvent(&evs[i]);
    }
    if (found) return true;
    if (d.now() >= until) return false;
    SDL_WaitEventTimeout(nullptr, 10);
  }
}

// ---- Ttimer ----

void Ttimer::SetOnTimer(std::function<void(Ttimer&)> handler) {
  if (!handler) {
    ftimer.SetOnTimer(nullptr);
    return;
  }
  // The loop's timer calls a copy of this wrapper, so the handler may
  // replace itself or free this timer while it runs.
  ftimer.SetOnTimer([this, h = std::move(handler)](platform::TloopTimer&) { h(*this); });
}

} // namespace korvane
