#pragma once
// State shared by the window layer's sources: the application's message queue,
// control registry and input state, and the SDL window of a form. The
// delayed calls and timers are the loop core's (platform/core/pl_loop.h).
// Only platform/vcl sources include this header.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/hint.h"

namespace korvane {

// The class name of a menu level's item view. A menu track's keys stay in its
// own loop, as in the system's menu loop: the application's message hook
// never sees them.
constexpr const char* kMenuViewClass = "#32768";

struct Tform::Impl {
  SDL_Window* window = nullptr;
  uint32_t windowId = 0;
  bool everShown = false;
  // The window this one is transient for; applied again after the first
  // present, because SDL may make a new X window when it first presents.
  SDL_Window* transientOwner = nullptr;
  bool transientPending = false;
};

struct Tapplication::Impl {
  struct Posted {
    Tmsg msg;
    std::function<void()> call; // set for Queue(); msg unused then
  };
  bool initTried = false;
  bool video = false;
  bool events = false;
  uint32_t wakeEvent = 0;
  std::atomic<bool> terminated{false};
  std::atomic<bool> closed{false};

  Tform* mainForm = nullptr;
  Tform* activeForm = nullptr;
  int32_t modalLevel = 0;

  std::mutex postMutex;
  std::deque<Posted> posted;

  std::mutex nameMutex;
  std::map<std::string, uint32_t> registered;
  uint32_t nextRegistered = WM_REGISTERED_FIRST;

  std::unordered_map<HWND, Tcontrol*> controls;
  HWND nextHandle = 1;
  std::vector<Tform*> forms;
  std::vector<Tform*> releaseList;
  Tcontrol* capture = nullptr;
  bool autoCapture = false; // taken by a button press, released with the last button
  std::unique_ptr<ThintWindow> hintWindow;
  uint64_t hintCall = 0;          // pending show or re-check of the hint
  uint64_t hintHideCall = 0;      // pending hide time-out of the hint
  std::string hintText;           // text of the hint last shown; empty after a cancel
  uint32_t hintReshow = 0;        // re-show time-out of the hint being checked, ms; 0: none
  std::vector<Tform*> modalStack; // forms running a modal loop, innermost last
  Tcontrol* hover = nullptr;
  // The control whose hint the pointer shows: the topmost visible one under
  // it, a disabled one included (its hint may say why it is disabled).
  Tcontrol* hintSource = nullptr;
  // Input-method composition: the text of the WM_IME_COMPOSITION being
  // handled, and the window whose composition is open (0 when none).
  std::string imeText;
  uint32_t imeWindow = 0;
  // The last button press: the control it went to (by handle: the control
  // may be gone), its screen place, its button and its place in a run of
  // clicks (1 a single click, 2 the second of a double click, ...); 0: none.
  HWND pressControl = 0;
  TPoint pressAt;
  uint8_t pressButton = 0;
  uint8_t pressClicks = 0;
  // The time of that press by the X server's clock (ms), when it came with
  // one; and the server's time of the press SDL is about to pass on.
  bool pressHasXTime = false;
  uint32_t pressXTime = 0;
  bool nextXPress = false;
  uint8_t nextXButton = 0;
  uint32_t nextXTime = 0;
  // How far, in px either way, a press may lie from the one before and still
  // be the next click of its run (a hand's jitter, as desktops allow).
  static constexpr int32_t kDoubleClickSlop = 4;

  // Key table by virtual-key code: bit 0 down, bit 1 toggle, bit 2 pressed
  // since the last GetAsyncKeyState.
  uint8_t keys[256] = {};
  TPoint cursor;
  std::map<TCursor, SDL_Cursor*> systemCursors;
  TCursor shownCursor = crDefault;
  TCursor screenCursor = crDefault; // Screen().Cursor(): overrides the controls' cursors

  // The loop's clock (platform::loopTicks).
  uint64_t now() const;
  bool takePosted(Posted& out);
  bool handleSdlEvent(const SDL_Event& e);
  void dispatch(Tmsg& m);
  void paintAll();
  void releaseForms();
  void wake();

  Tform* formOfWindow(uint32_t windowId) const;
  void setKey(uint16_t vk, bool down);
  // sdlClicks: for a press, SDL's count of it in its run of clicks (0 for
  // other messages); the press then comes as a DBLCLK message when it is
  // the second (fourth ...) of a run.
  void mouseMessage(Tform* form, TPoint client, uint32_t message, uintptr_t extra,
                    uint8_t sdlClicks = 0);
  // The place of a press in its run of clicks. A run goes on only with the
  // button and the control of the press before, within kDoubleClickSlop px
  // of it on the screen, so a press on a newly shown window, menu row or
  // button near the one just clicked is a single click; and within the
  // double-click time of it (SDL's hint, else 500 ms). On X11 the time is
  // the server's, when each press was made: SDL's own count (sdlClicks)
  // times the presses when the program reads them, so two presses that
  // waited together while the program was busy would be a double click,
  // and a double click whose first press took long to handle two single
  // ones. Without the server's times SDL's count stands for the time.
  uint8_t clickCount(const Tcontrol* target, TPoint screen, uint8_t button, uint8_t sdlClicks);
  uint32_t doubleClickMs() const;
  void updateHover(Tcontrol* now);
  void updateHintSource(Tcontrol* now);
  void controlGone(Tcontrol* c);
  void applyCursor(Tcontrol* c);
  void showCursor(TCursor want);
  void activate(Tform* f);
  void scheduleHint(Tcontrol* c);
  // Shows, refreshes or hides the hint of control h as it stands now.
  void checkHint(HWND h);
  void deactivate(Tform* f);
  // The form that takes keys and typed text for an event of window f.
  Tform* keyForm(Tform* f) const;
};

// Internal helpers of the layer.
// The pointer in screen pixels and the buttons (SDL_BUTTON_*MASK) as the X
// server has them now; false when SDL does not run on X11 or the server
// cannot be reached. Main thread only.
bool x11Pointer(int32_t& x, int32_t& y, uint32_t& buttons);
// Makes a window transient for its owner on X11 (the desktop keeps it above
// the owner); false elsewhere.
bool x11SetTransientFor(SDL_Window* window, SDL_Window* owner);
// True when SDL's video driver is X11's.
bool sdlOnX11();
// On X11, once the video driver runs: windows show through the plain window
// surface, and an event sent to a window that is already gone no longer ends
// the program (Xlib's default answer to any error), while every other error
// still goes to the handler that was there before. Nothing elsewhere.
void x11AfterVideoInit();
// The button and the server time (ms) of an X button press that SDL passes
// on as a system event; false for any other event.
bool x11PressTime(const SDL_Event& e, uint8_t& button, uint32_t& time);
uint16_t vkFromSdl(SDL_Keycode key, SDL_Scancode scan);
uintptr_t mouseKeyState(const uint8_t* keys);
TShiftState shiftFromKeys(const uint8_t* keys);
TShiftState shiftFromMk(uintptr_t wParam);
// Makes SDL's system cursor for a cursor number (nullptr for crNone and unknown numbers).
SDL_Cursor* sdlCursorFor(TCursor cursor);
// The layer's own cursors made by Tscreen::addCursor, by number.
SDL_Cursor* customCursor(TCursor cursor);
// Copies a rectangle of a bottom-up 32-bit buffer to a form's window surface and shows it.
void presentRect(SDL_Window* window, const TdibSection& buffer, const TRect& r);
// Paints one control's own client area into the form's buffer: origin is the
// control's top-left in buffer pixels, clip the buffer rectangle to paint.
void paintControlInto(Tcontrol& control, TdibSection& buffer, TPoint origin, const TRect& clip);

} // namespace korvane
