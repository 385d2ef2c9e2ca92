#pragma once
// The main loop's core, below the window layer: the loop's clock, the queue
// of one-shot delayed calls and the periodic timers over it, the main-thread
// test, and two services of the desktop that a long operation needs (reading
// the desktop's events while the main thread is busy, dropping the queued
// presses of a key) as hooks the window layer installs. The window layer's
// event loop runs the due calls among its messages; code without windows
// (the foundation's tests, a headless run) runs them with runDueCall.
//
// The queue and the timers are the main thread's alone: no lock guards them.
#include <cstdint>
#include <functional>
#include <memory>

namespace korvane::platform {

// Milliseconds since the loop's clock started (the first use of this module).
uint64_t loopTicks();

// Makes the calling thread the main thread.
void setMainThread();
// True on the main thread; false on every thread before setMainThread.
bool isMainThread();

// One unit of the main loop's work while it exists: each message, desktop
// event or queued call the window layer's loop takes is one, and those taken
// by loops nested inside it (modal forms, menus) belong to the outermost.
// Main thread only.
class TworkUnit {
public:
  TworkUnit();
  ~TworkUnit();
  TworkUnit(const TworkUnit&) = delete;
  TworkUnit& operator=(const TworkUnit&) = delete;
};
// The number of the outermost unit of work under way; 0 outside any (before
// the loop runs, or in a run without one).
uint64_t workSerial();

// Queues `call` once after `ms` milliseconds (0: the next turn of the loop),
// never before `ms` whole milliseconds have passed. Main thread only.
// Returns an id for cancelCall, never 0.
uint64_t callLater(uint32_t ms, std::function<void()> call);
// Cancels a pending call; false when it already ran or never existed.
bool cancelCall(uint64_t id);
// Runs the earliest due call (calls due at one tick in the order queued);
// false when none is due.
bool runDueCall();
// Milliseconds until the next call is due: 0 when one is due, -1 when none
// is queued.
int32_t msToNextCall();

// A periodic timer whose handler runs through the loop's queue every
// Interval milliseconds while Enabled, Interval > 0 and a handler is set.
// The handler gets the timer; it may disable it, change its interval or
// handler, or free the timer (a freed timer never calls again).
class TloopTimer {
public:
  TloopTimer();
  ~TloopTimer();
  TloopTimer(const TloopTimer&) = delete;
  TloopTimer& operator=(const TloopTimer&) = delete;

  uint32_t Interval() const { return finterval; }
  // Milliseconds; restarts the period when running.
  void SetInterval(uint32_t ms);
  bool Enabled() const { return fenabled; }
  void SetEnabled(bool value);
  void SetOnTimer(std::function<void(TloopTimer&)> handler);

private:
  void rearm();
  uint32_t finterval = 1000;
  bool fenabled = true;
  uint64_t fpending = 0; // id of the queued call; 0 when none is queued
  std::function<void(TloopTimer&)> fonTimer;
  std::shared_ptr<bool> falive; // false once the timer is freed
};

// The desktop's event reader: reads what the desktop sent into the window
// layer's queue and handles none of it. The window layer installs it when
// it starts; an empty function removes it.
void setDesktopPump(std::function<void()> pump);
// Runs the installed reader; nothing without one.
void pumpDesktop();
// The dropper of a key's queued presses and releases (a virtual-key code),
// installed by the window layer like the reader.
void setKeyDiscard(std::function<void(int32_t vk)> discard);
// Runs the installed dropper for vk; nothing without one.
void discardKeyEvents(int32_t vk);

} // namespace korvane::platform
