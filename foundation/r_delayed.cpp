// TDelayedEvent and TdelayedOwner: one-shot events on the main thread after a
// delay, freed after firing or together with their owner.
#include "foundation/r_delayed.h"

#include <algorithm>
#include <exception>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_messages.h"
#include "platform/core/pl_loop.h"

namespace korvane {

namespace {

// The owner of the events made without one; never freed itself (its events
// may still be pending while the statics go), only emptied.
TdelayedOwner& delayedUnowned() {
  static TdelayedOwner* const owner = new TdelayedOwner();
  return *owner;
}

} // namespace

TDelayedEvent* TDelayedEvent::create(uint32_t interval, TNotifyEvent event, TdelayedOwner* owner) {
  return new TDelayedEvent(interval, std::move(event), owner ? owner : &delayedUnowned());
}

void freePendingDelayedEvents() {
  delayedUnowned().cancelAll();
}

TDelayedEvent::TDelayedEvent(uint32_t interval, TNotifyEvent event, TdelayedOwner* owner)
    : finterval(interval), fowner(owner) {
  fevent = std::move(event); // every delay is made with the event it calls
  log("TdelayedEvent create");
  appState().delayActive = true;
  if (fowner) fowner->flist.push_back(this);
  schedule();
}

TDelayedEvent::~TDelayedEvent() {
  if (timer) platform::cancelCall(timer);
  detach();
}

// A one-shot call of the main loop rather than a periodic timer: an
// interval of 0 then means the next turn of the loop instead of never.
void TDelayedEvent::schedule() {
  if (timer) platform::cancelCall(timer);
  timer = platform::callLater(finterval, [this] {
    timer = 0;
    doTimer();
  });
}

void TDelayedEvent::detach() {
  if (!fowner) return;
  std::erase(fowner->flist, this);
  fowner = nullptr;
}

void TDelayedEvent::restart() {
  if (timer) schedule();
}

void TDelayedEvent::doTimer() {
  {
    // The procedure ends before the event frees itself.
    setproc("doTimer");
    ProcGuard guard(*this);
    if (timer) platform::cancelCall(timer);
    timer = 0;
    appState().delayActive = false;
    // The owner no longer holds this event: freeing the owner inside the event
    // must not free it.
    detach();
    if (fevent) {
      const std::string keyText = key.empty() ? "" : " key=" + key;
      TzqObject* const s = sender.get();
      if (sender.freed()) {
        // The sender is gone: neither its class nor the event may be reached.
        log("TdelayedEvent sender freed" + keyText);
      } else {
        log(s ? "TdelayedEvent trigger event " + s->getClassName() + keyText
              : "TdelayedEvent trigger event" + keyText);
        try {
          TNotifyEvent call = fevent;
          call(s ? s : this);
          log("TdelayedEvent event over");
        } catch (...) {
          // The class name is taken again only while the sender lives: the
          // event may have freed it.
          TzqObject* const still = sender.get();
          log("TdelayedEvent failed " +
              (still ? still->getClassName() : std::string(s ? "freed sender" : "no sender")) +
              keyText);
        }
      }
    }
  }
  delete this;
}

TdelayedOwner::~TdelayedOwner() {
  cancelAll();
}

TDelayedEvent* TdelayedOwner::delay(uint32_t ms, TNotifyEvent event, TzqObject* sender) {
  TDelayedEvent* d = TDelayedEvent::create(ms, std::move(event), this);
  d->sender = sender;
  return d;
}

void TdelayedOwner::cancelAll() {
  while (!flist.empty()) delete flist.back();
}

} // namespace korvane
