#pragma once
// The desktop's windows as the environment object `os` uses them: its
// application message hook over the program's controls, the registered
// message "wm_korvane", the show-hint event, the main loop (handling waiting
// messages, ending the application), the keys' state, the active form's edit
// state, a window's screen points and the rescaling of a control tree. The window side
// (ui/) implements it and the program installs it at start, before it makes
// the environment. Without one (an engine's test, a headless run) there are
// no windows: nothing is routed or posted, no key is down, no form is active,
// points stay as given and "wm_korvane" stays 0.
//
// Main thread only.
#include <cstdint>
#include <string>

namespace korvane {

class Tos;
class Tcontrol;
struct Tmsg;
struct THintInfo;

class TosDesktop {
public:
  virtual ~TosDesktop() = default;
  // The environment o is made, or this desktop is installed while o exists:
  // registers "wm_korvane" into the application state and makes
  // o.MsgHandler the application's message hook.
  virtual void attach(Tos& o) = 0;
  // o goes, or this desktop is taken out: the message hook is removed.
  virtual void detach(Tos& o) = 0;
  // The body of o's message hook for one message of the main thread's queue
  // (handled comes in false): records it in o, fires o's events and routes
  // mouse, wheel, key and sizing messages to the program's own controls.
  virtual void messageHook(Tos& o, Tmsg& msg, bool& handled) = 0;
  // The body of o's show-hint event.
  virtual void showHint(std::string& hintStr, bool& canShow, THintInfo& hintInfo) = 0;
  // Handles every waiting message of the windows and returns at once.
  virtual void processMessages() = 0;
  // Asks the main loop and every modal loop to end; terminated() stays true
  // from then on.
  virtual void terminate() = 0;
  virtual bool terminated() const = 0;
  // Whether a key or mouse button (VK_*) is down at the time of the call.
  virtual bool keyDownNow(int32_t vk) const = 0;
  // True when the active form's focused control takes text (an edit or memo).
  virtual bool editActive() const = 0;
  // Waits (up to 2 s) for the release of the left button over the form of
  // window win and drops it from the queue; nothing when win is no control.
  virtual void absorbMouseUp(uintptr_t win) = 0;
  // (x, y) from win's client pixels to screen pixels; unchanged when win is
  // no control.
  virtual void clientToScreen(uintptr_t win, int32_t& x, int32_t& y) const = 0;
  // Rescales the control tree of win by factor (see Tos::RescaleControl);
  // plain list boxes take fontName.
  virtual void rescaleControls(Tcontrol& win, double factor, const std::string& fontName) = 0;
};

// Installs the desktop (none: no windows). When the environment exists, the
// desktop before is detached from it and the new one attached.
void setOsDesktop(TosDesktop* desktop);
// The installed desktop; none without windows.
TosDesktop* osDesktop();

} // namespace korvane
