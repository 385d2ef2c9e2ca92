#pragma once
// Delayed events: `TDelayedEvent` calls a notify event once, on the main
// thread through the message loop, after a delay in milliseconds, and then
// frees itself. `TdelayedOwner` ties pending delayed events to their owner so
// that none reaches an owner that has been freed.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {

class TdelayedOwner;

// The sender of a delayed event: a reference that knows when its object has
// been freed, so that a pending call never reaches a freed sender.
class TsenderRef {
public:
  TsenderRef& operator=(TzqObject* ob) {
    fob = ob;
    ftoken = ob ? ob->lifeToken() : std::weak_ptr<const void>();
    return *this;
  }
  // The sender while it lives; none when none was set or it has been freed.
  TzqObject* get() const { return fob && !ftoken.expired() ? fob : nullptr; }
  // A sender was set and has been freed since.
  bool freed() const { return fob && ftoken.expired(); }

private:
  TzqObject* fob = nullptr;
  std::weak_ptr<const void> ftoken;
};

class TDelayedEvent : public TzqObject {
public:
  // Logs "TdelayedEvent create", sets `delayActive` and starts a one-shot
  // timer of `interval` milliseconds (0: the next turn of the message loop,
  // never inside create). The object frees itself after firing;
  // until then it may be freed with `delete` to cancel it. With an owner, the
  // owner frees it when the owner is freed first; without one,
  // freePendingDelayedEvents does at the end of the run.
  static TDelayedEvent* create(uint32_t interval, TNotifyEvent event,
                               TdelayedOwner* owner = nullptr);
  ~TDelayedEvent() override;

  // Starts the whole interval anew from now.
  void restart();
  // The timer's handler: frees the timer, clears `delayActive`, calls the
  // event with `sender` (or with this object when `sender` is none), catching
  // and logging anything it raises, and frees this object. When the sender
  // was freed before the delay ended, the event is not called: the call is
  // logged as "TdelayedEvent sender freed" (with " key=" and the key).
  void doTimer();

  TNotifyEvent fevent; // the event to call; none: nothing is called
  TsenderRef sender;   // the sender to pass; none: this object is passed
  int64_t tag = 0;     // free for the owner

private:
  TDelayedEvent(uint32_t interval, TNotifyEvent event, TdelayedOwner* owner);
  void detach();
  void schedule();
  uint32_t finterval = 0; // milliseconds
  uint64_t timer = 0;     // the main loop's pending one-shot call; 0 once fired
  TdelayedOwner* fowner = nullptr;
  friend class TdelayedOwner;
};

// The pending delayed events of one owner. An owner holds one as a field
// declared after whatever its events use; freeing it frees the delayed events
// still pending, so they never call into the freed owner.
class TdelayedOwner {
public:
  TdelayedOwner() = default;
  ~TdelayedOwner();
  TdelayedOwner(const TdelayedOwner&) = delete;
  TdelayedOwner& operator=(const TdelayedOwner&) = delete;

  // Starts a delayed event that passes `sender` (none: the delayed event).
  TDelayedEvent* delay(uint32_t ms, TNotifyEvent event, TzqObject* sender = nullptr);
  // Frees every pending delayed event of this owner.
  void cancelAll();
  size_t pending() const { return flist.size(); }

private:
  friend class TDelayedEvent;
  std::vector<TDelayedEvent*> flist;
};

// Frees the delayed events made without an owner that are still pending:
// the program's end calls it once its message loop has stopped, so that
// none is left behind.
void freePendingDelayedEvents();

} // namespace korvane
