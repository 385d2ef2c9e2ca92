#pragma once
// The application object of the window layer: the main loop over the
// desktop's events, nested loops for modal forms, the idle hook, the
// application message hook that sees every mouse, key and wheel message (and
// every posted message) before its control does, messages posted to the main
// thread from any thread, timers and one-shot delayed calls. One object for the
// process, reached through Application().
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/pl_loop.h"
#include "platform/vcl/vcl_types.h"

namespace korvane {

class Tform;
class ThintWindow;
class Tcontrol;

// What the application is about to show as a hint; the show-hint event may
// change it. Positions in screen pixels, times in milliseconds.
struct THintInfo {
  Tcontrol* HintControl = nullptr; // the control under the pointer
  TPoint CursorPos;                // the pointer
  TPoint HintPos;                  // top-left corner of the hint window
  int32_t HintMaxWidth = 400;      // widest hint window, pixels
  uint32_t ReshowTimeout = 0;      // check the hint again after this long; 0: never
  uint32_t HideTimeout = 0;        // hide the hint after this long; 0: stays up
};

class Tapplication {
public:
  Tapplication();
  ~Tapplication();
  Tapplication(const Tapplication&) = delete;
  Tapplication& operator=(const Tapplication&) = delete;

  // Starts the desktop connection (video and events) and makes the calling
  // thread the main thread. Idempotent. Without a
  // display, only events and timers work: returns false and records why
  // (platform::lastError); forms then stay without windows.
  bool Initialize();
  // Initialize, and whether its windows reach a desktop: false, with the
  // cause naming DISPLAY in `why`, when there is no display or SDL fell back
  // to a driver that shows nothing ("offscreen", "dummy") that SDL_VIDEODRIVER
  // did not ask for.
  bool ShowsWindows(std::string& why);
  // Runs the main loop until Terminate or until the main form closes.
  void Run();
  // Handles every waiting message and paints the invalid windows; returns at once.
  void ProcessMessages();
  // Handles one waiting message; when there is none, paints, runs the idle
  // hook and then sleeps until a message arrives or the next timer is due.
  void HandleMessage();
  // Ends Run and every modal loop.
  void Terminate();
  bool Terminated() const;
  // Clears the terminated state (for a new run in the same process, e.g. tests).
  void ResetTerminated();

  Tform* MainForm() const;
  // The first normal form shown becomes the main form unless one is set.
  void SetMainForm(Tform* form);
  Tform* ActiveForm() const;
  // Number of modal loops running.
  int32_t ModalLevel() const;
  std::string Title = "Korvane";

  // The message hook: called for every mouse, key, wheel and text message and
  // every posted message before its control sees it. Setting handled stops
  // the message. Must stay short.
  std::function<void(Tmsg& msg, bool& handled)> onMessage;
  // Called when the queue is empty; leave done true to sleep until the next
  // message, set it false to be called again at once.
  std::function<void(bool& done)> onIdle;
  // Called for a posted message without a window (hwnd 0) after the hook.
  std::function<void(Tmsg& msg)> onThreadMessage;

  // A message number for a name, the same for the same name for the whole run
  // (0xC000 and above). Empty name: 0.
  uint32_t RegisterWindowMessage(const std::string& name);
  // Queues a message for the main thread; callable from any thread. hwnd 0
  // posts to the thread itself. Returns false only after the application ended.
  bool PostMessage(HWND hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);
  // Calls a control's WndProc at once (main thread; not seen by the hook).
  intptr_t SendMessage(HWND hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);
  // Queues a call on the main thread (any thread).
  bool Queue(std::function<void()> call);
  // True on the thread that started the application (the first Initialize),
  // whichever thread reached the application object first; false on every
  // thread before the start.
  bool IsMainThread() const;

  // Calls `call` once after `ms` milliseconds, through the message loop.
  // Main thread only (other threads use Queue). Returns an id for CancelCall
  // (never 0).
  uint64_t CallLater(uint32_t ms, std::function<void()> call);
  // Cancels a pending call; false when it already ran or never existed.
  bool CancelCall(uint64_t id);

  // Hints: shown after the pointer rests HintPause ms on a control with
  // ShowHint and a hint text, hidden after HintHidePause ms (the hint's
  // HideTimeout), when the pointer leaves the control, or on any press, wheel
  // turn or key. A hint whose ReshowTimeout is set is checked again that many
  // ms after it shows, and again after each check, while the pointer stays on
  // its control: the control's current hint text is taken (and the show-hint
  // event asked again), a changed text shows at once, even after the hint hid
  // by its time-out; an empty or refused one hides the hint until a later
  // check finds a text again. The hide time-out runs from the last change of text.
  bool ShowHints = true;
  uint32_t HintPause = 500;
  uint32_t HintHidePause = 2500;
  // Called before a hint shows and at each re-check: may change the text,
  // refuse it (canShow false) or change hintInfo.
  std::function<void(std::string& hintStr, bool& canShow, THintInfo& hintInfo)> onShowHint;
  // Makes the hint window (default: ThintWindow).
  std::function<std::unique_ptr<ThintWindow>()> HintWindowClass;
  // Hides the hint and forgets a pending one.
  void CancelHint();
  // The hint window; none before the first hint showed.
  ThintWindow* HintWindow() const;

  // Removes the next waiting message (a posted one, else a desktop event)
  // without handling it; false when none waits.
  bool DiscardMessage();
  // Lets the desktop talk to our windows while the main thread is busy:
  // reads what the desktop sent into the queue and handles nothing, so every
  // key press, click and paint stays queued for the next loop.
  void PumpDesktop();
  // Waits up to timeoutMs for the release of the left button over a form and
  // removes it from the queue (its key state is still recorded); other
  // messages stay queued. False on time-out.
  bool AbsorbMouseUp(const Tform* form, uint32_t timeoutMs = 2000);

  // Milliseconds since the layer started (the time field of messages).
  uint32_t TickCount() const;

  struct Impl;
  Impl& impl() { return *fimpl; }

private:
  std::unique_ptr<Impl> fimpl;
};

// The process's application object.
Tapplication& Application();

// A periodic timer whose onTimer runs on the main thread through the message
// loop (also inside modal loops): the loop core's timer (platform::TloopTimer)
// handing its handler this object. It runs while Enabled, Interval > 0 and
// onTimer is set.
class Ttimer {
public:
  Ttimer() = default;
  Ttimer(const Ttimer&) = delete;
  Ttimer& operator=(const Ttimer&) = delete;

  uint32_t Interval() const { return ftimer.Interval(); }
  // Milliseconds; restarts the period when running.
  void SetInterval(uint32_t ms) { ftimer.SetInterval(ms); }
  bool Enabled() const { return ftimer.Enabled(); }
  void SetEnabled(bool value) { ftimer.SetEnabled(value); }
  void SetOnTimer(std::function<void(Ttimer&)> handler);
  // Free for the owner's use.
  intptr_t Tag = 0;

private:
  platform::TloopTimer ftimer;
};

// Input state.
// GetKeyState: the state of a key as of the messages handled so far: bit 15
// (value < 0) when down; bit 0 toggles at every press. Codes: VK_*.
int16_t GetKeyState(int32_t vk);
// GetAsyncKeyState: the state now: bit 15 when down; bit 0 when the key was
// pressed since the previous GetAsyncKeyState of that key.
int16_t GetAsyncKeyState(int32_t vk);
// The state of a key or mouse button (VK_*) at the time of the call, as
// GetAsyncKeyState's bit 15, without touching its pressed-since bit. On a
// desktop the buttons are read wherever the pointer is and Shift, Ctrl, Alt
// and Escape as the desktop has them; elsewhere the last press or release
// still waiting in the queue counts, else the messages handled so far.
bool IsKeyDownNow(int32_t vk);
// The current shift state (Shift, Ctrl, Alt and the mouse buttons).
TShiftState GetShiftState();
// Pointer position in screen pixels, wherever the pointer is on the screen
// (on a display without a pointer: the last position the layer saw).
TPoint GetCursorPos();
bool SetCursorPos(int32_t x, int32_t y);
// Confines the pointer to a screen rectangle over one form; nullptr releases it.
bool ClipCursor(const TRect* rect);
// The control under a screen point; nullptr when none of ours.
Tcontrol* FindDragTarget(TPoint screen);

} // namespace korvane
