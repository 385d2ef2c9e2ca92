#pragma once
// A periodic timer for model code (drawings, backups): `TmainTimer` calls its
// handler on the main thread through the message loop, also inside modal
// loops, every Interval milliseconds while Enabled, Interval > 0 and a handler
// is set. The platform timer behind it stays in the source file, so model code
// names nothing of the window layer. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

namespace korvane {

class TmainTimer {
public:
  // Enabled, Interval 1000 ms, no handler (so not running).
  TmainTimer();
  // Stops the timer; a call already due is dropped.
  ~TmainTimer();
  TmainTimer(const TmainTimer&) = delete;
  TmainTimer& operator=(const TmainTimer&) = delete;

  uint32_t Interval() const;
  // Milliseconds; restarts the period when running.
  void SetInterval(uint32_t ms);
  bool Enabled() const;
  void SetEnabled(bool value);
  // The handler gets this timer; it may disable it, change its interval or
  // handler, or free the timer's owner (and with it the timer).
  void SetOnTimer(std::function<void(TmainTimer&)> handler);

private:
  struct Impl; // the platform timer
  std::unique_ptr<Impl> fimpl;
};

} // namespace korvane
