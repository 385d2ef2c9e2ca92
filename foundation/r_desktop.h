#pragma once
// The desktop: what the layers below the windows ask of the program's
// windows. Engines take a turn of the main loop while they work, the main
// window's handle for a helper program, the clipboard for a bitmap and the
// busy pointer; the environment object `os` takes its application message
// hook over the program's controls, the registered message "wm_korvane",
// the show-hint event, the main loop (handling waiting messages, ending the
// application), the keys' state, the active form's edit state, a window's
// screen points and the rescaling of a control tree.
//
// The window side (ui/) implements it and the program installs it in the
// application state at start, before it makes the environment. Without one
// (an engine's test, a headless library use) there are no windows: nothing is
// pumped, routed or posted, there is no main window and no clipboard, no key
// is down, no form is active, points stay as given and "wm_korvane" stays 0.
// Each operation here does what no desktop does, so a stand-in overrides only
// what it shows.
//
// Main thread only.
#include <cstdint>
#include <string>

namespace korvane {

class Tos;
class Tcontrol;
class TdibSection;
struct Tmsg;
struct THintInfo;

class Tdesktop {
public:
  virtual ~Tdesktop() = default;

  // The environment o is made, or this desktop is installed while o exists:
  // registers "wm_korvane" into the application state and makes
  // o.MsgHandler the application's message hook.
  virtual void attach(Tos& o);
  // o goes, or this desktop is taken out: the message hook is removed.
  virtual void detach(Tos& o);
  // The body of o's message hook for one message of the main thread's queue
  // (handled comes in false): records it in o, fires o's events and routes
  // mouse, wheel, key and sizing messages to the program's own controls.
  virtual void messageHook(Tos& o, Tmsg& msg, bool& handled);
  // The body of o's show-hint event.
  virtual void showHint(std::string& hintStr, bool& canShow, THintInfo& hintInfo);

  // Handles every waiting message of the windows and returns at once.
  virtual void processMessages();
  // Asks the main loop and every modal loop to end; terminated() stays true
  // from then on.
  virtual void terminate();
  virtual bool terminated() const;

  // Whether a key or mouse button (VK_*) is down at the time of the call.
  virtual bool keyDownNow(int32_t vk) const;
  // True when the active form's focused control takes text (an edit or memo).
  virtual bool editActive() const;
  // Waits (up to 2 s) for the release of the left button over the form of
  // window win and drops it from the queue; nothing when win is no control.
  virtual void absorbMouseUp(uintptr_t win);
  // (x, y) from win's client pixels to screen pixels; unchanged when win is
  // no control.
  virtual void clientToScreen(uintptr_t win, int32_t& x, int32_t& y) const;
  // Rescales the control tree of win by factor (see Tos::RescaleControl);
  // plain list boxes take fontName.
  virtual void rescaleControls(Tcontrol& win, double factor, const std::string& fontName);

  // The native handle of the program's main window; 0 when there is none.
  virtual uint64_t mainWindowHandle();
  // Puts a copy of the bitmap on the clipboard; false when the clipboard
  // takes no bitmap (platform::lastError says why) or there is no desktop.
  virtual bool copyBitmap(const TdibSection& bitmap);
  // Shows the busy pointer; answers the pointer shown before, for
  // restorePointer.
  virtual int32_t showBusyPointer();
  virtual void restorePointer(int32_t pointer);
};

// Installs the desktop in the application state (none: no windows). When the
// environment exists, the desktop before is detached from it and the new one
// attached.
void setDesktop(Tdesktop* desktop);
// The installed desktop; none without windows.
Tdesktop* installedDesktop();

// The calls of the installed desktop, or the answers of none: nothing done,
// 0, false.
void desktopProcessMessages();
uint64_t desktopMainWindowHandle();
bool desktopCopyBitmap(const TdibSection& bitmap);

// The busy pointer for the length of a scope (none without a desktop).
class TbusyPointer {
public:
  TbusyPointer();
  ~TbusyPointer();
  TbusyPointer(const TbusyPointer&) = delete;
  TbusyPointer& operator=(const TbusyPointer&) = delete;

private:
  Tdesktop* fdesktop;
  int32_t fbefore = 0;
};

} // namespace korvane
