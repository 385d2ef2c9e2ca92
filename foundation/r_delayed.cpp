// TDelayedEvent and TdelayedOwner: one-shot events on the main thread after a
// delay, freed after firing or together with their owner.
#include "foundation/r_delayed.h"

#include <algorithm>
#include <exception>

#include "platform/vcl/application.h"

namespace korvane {

TDelayedEvent* TDelayedEvent::create(uint32_t interval, TNotifyEvent event, TdelayedOwner* owner) {
  return new TDelayedEvent(interval, std::move(event), owner);
}

TDelayedEvent::TDelayedEvent(uint32_t interval, TNotifyEvent event, TdelayedOwner* owner)
    : fevent(std::move(event)), fowner(owner) {
  log("TdelayedEvent create");
  delayActive = true;
  if (fowner) fowner->flist.push_back(this);
  timer = std::make_unique<Ttimer>();
  timer->SetEnabled(false);
  timer->SetInterval(interval);
  timer->SetOnTimer([this](Ttimer&) { doTimer(); });
  timer->SetEnabled(true);
}

TDelayedEvent::~TDelayedEvent() {
  timer.reset();
  detach();
}

void TDelayedEvent::detach() {
  if (!fowner) return;
  std::erase(fowner->flist, this);
  fowner = nullptr;
}

void TDelayedEvent::restart() {
  if (!timer) return;
  timer->SetEnabled(false);
  timer->SetEnabled(true);
}

void TDelayedEvent::doTimer() {
  setproc("doTimer");
  // Freeing the timer inside its own handler is safe: the window layer's
  // timer notices that it is gone and does not run again.
  timer.reset();
  delayActive = false;
  // The owner no longer holds this event: freeing the owner inside the event
  // must not free it.
  detach();
  if (fevent) {
    const std::string keyText = key.empty() ? "" : " key=" + key;
    log(sender ? "TdelayedEvent trigger event " + sender->getClassName() + keyText
               : "TdelayedEvent trigger event" + keyText);
    try {
      TNotifyEvent call = fevent;
      call(sender ? sender : this);
      log("TdelayedEvent event over");
    } catch (...) {
      log("TdelayedEvent failed " + (sender ? sender->getClassName() : std::string("no sender")) +
          keyText);
    }
  }
  setproc("");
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
