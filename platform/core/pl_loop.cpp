// The main loop's clock, delayed calls, timers, main-thread test and desktop
// hooks.
#include "platform/core/pl_loop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <unordered_map>

namespace korvane::platform {

namespace {

struct TloopState {
  struct Pending {
    uint64_t due = 0; // loop ticks
    std::function<void()> call;
  };
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::atomic<std::thread::id> mainThread{};  // none before setMainThread
  std::multimap<uint64_t, uint64_t> dueOrder; // due tick -> call id
  std::unordered_map<uint64_t, Pending> calls;
  uint64_t nextCallId = 1;
  int32_t workDepth = 0;   // units of work under way, nested ones included
  uint64_t workSerial = 0; // the number of the outermost one
  std::function<void()> pump;
  std::function<void(int32_t)> discard;
};

// Never freed: calls may be cancelled by objects freed while the statics go.
TloopState& loopState() {
  static TloopState* const state = new TloopState();
  return *state;
}

// The tick at which a call delayed by `ms` is due: never before `ms` whole
// milliseconds have passed, though ticks count whole milliseconds.
uint64_t dueAfter(const TloopState& s, uint32_t ms) {
  const auto elapsed = std::chrono::steady_clock::now() - s.start;
  const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed);
  // A call for the next round stays due at once; a delayed one counts from
  // the tick after the current part of a millisecond, or it could run up to
  // a millisecond early (a 1 ms call almost at once).
  const uint64_t tick = uint64_t(whole.count());
  if (ms == 0) return tick;
  return tick + (elapsed > whole ? 1 : 0) + ms;
}

} // namespace

uint64_t loopTicks() {
  const TloopState& s = loopState();
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - s.start)
                      .count());
}

void setMainThread() {
  loopState().mainThread = std::this_thread::get_id();
}

bool isMainThread() {
  return std::this_thread::get_id() == loopState().mainThread;
}

TworkUnit::TworkUnit() {
  TloopState& s = loopState();
  if (s.workDepth++ == 0) ++s.workSerial;
}

TworkUnit::~TworkUnit() {
  --loopState().workDepth;
}

uint64_t workSerial() {
  const TloopState& s = loopState();
  return s.workDepth > 0 ? s.workSerial : 0;
}

uint64_t callLater(uint32_t ms, std::function<void()> call) {
  TloopState& s = loopState();
  const uint64_t id = s.nextCallId++;
  const uint64_t due = dueAfter(s, ms);
  s.calls[id] = TloopState::Pending{due, std::move(call)};
  s.dueOrder.emplace(due, id);
  return id;
}

bool cancelCall(uint64_t id) {
  TloopState& s = loopState();
  auto it = s.calls.find(id);
  if (it == s.calls.end()) return false;
  auto range = s.dueOrder.equal_range(it->second.due);
  for (auto o = range.first; o != range.second; ++o) {
    if (o->second == id) {
      s.dueOrder.erase(o);
      break;
    }
  }
  s.calls.erase(it);
  return true;
}

bool runDueCall() {
  TloopState& s = loopState();
  if (s.dueOrder.empty() || s.dueOrder.begin()->first > loopTicks()) return false;
  const uint64_t id = s.dueOrder.begin()->second;
  s.dueOrder.erase(s.dueOrder.begin());
  auto it = s.calls.find(id);
  if (it == s.calls.end()) return true;
  std::function<void()> call = std::move(it->second.call);
  s.calls.erase(it);
  if (call) call();
  return true;
}

int32_t msToNextCall() {
  const TloopState& s = loopState();
  if (s.dueOrder.empty()) return -1;
  const uint64_t t = loopTicks();
  const uint64_t due = s.dueOrder.begin()->first;
  return due <= t ? 0 : int32_t(std::min<uint64_t>(due - t, 0x7FFFFFFF));
}

// ---- TloopTimer ----

TloopTimer::TloopTimer() : falive(std::make_shared<bool>(true)) {}

TloopTimer::~TloopTimer() {
  *falive = false;
  if (fpending) cancelCall(fpending);
}

void TloopTimer::rearm() {
  if (fpending) {
    cancelCall(fpending);
    fpending = 0;
  }
  if (!fenabled || finterval == 0 || !fonTimer) return;
  std::weak_ptr<bool> alive = falive;
  fpending = callLater(finterval, [this, alive] {
    if (alive.expired()) return;
    fpending = 0;
    // A copy: the handler may replace or clear itself.
    std::function<void(TloopTimer&)> handler = fonTimer;
    if (handler) handler(*this);
    if (!alive.expired() && fpending == 0) rearm();
  });
}

void TloopTimer::SetInterval(uint32_t ms) {
  finterval = ms;
  rearm();
}

void TloopTimer::SetEnabled(bool value) {
  fenabled = value;
  rearm();
}

void TloopTimer::SetOnTimer(std::function<void(TloopTimer&)> handler) {
  fonTimer = std::move(handler);
  rearm();
}

// ---- desktop hooks ----

void setDesktopPump(std::function<void()> pump) {
  loopState().pump = std::move(pump);
}

void pumpDesktop() {
  if (loopState().pump) loopState().pump();
}

void setKeyDiscard(std::function<void(int32_t vk)> discard) {
  loopState().discard = std::move(discard);
}

void discardKeyEvents(int32_t vk) {
  if (loopState().discard) loopState().discard(vk);
}

} // namespace korvane::platform
