#pragma once
// The one progress-and-cancel path of long work. An engine opens a Tprogress
// for the length of the work, saying what it does; it reports how far it is
// and asks whether the user has cancelled. What the user sees is the sink the
// application set: in the window, the busy window and Escape (ui/); without
// one (a test, a library use) nothing is shown and nothing cancels. Engines
// include this header, never a widget's.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace korvane {

// What shows long work and takes the user's cancel request.
class TprogressSink {
public:
  virtual ~TprogressSink() = default;
  // Work begins with the caption `what` (in the user's words); the text the
  // user is shown, empty when nothing is shown. Work inside other work shows
  // its own caption until it ends.
  virtual std::string begin(const std::string& what) = 0;
  // How far the innermost work is, 0 to 100.
  virtual void percent(double p) = 0;
  // The innermost work has ended: the caption of the work around it shows
  // again, or nothing when there is none.
  virtual void end() = 0;
  // Whether the user has asked to stop the work since the last question. It
  // may cost a look at the desktop: callers ask through cancelRequestedNow or
  // Tprogress::cancelled, which ask it at most every kCancelAskMs.
  virtual bool cancelRequested() = 0;
  // Whether the user is still asking to stop (a key held down); asking also
  // forgets a request made before. Asked when a stale request is forgotten.
  virtual bool cancelHeld() { return false; }
  // Work has stopped for the user's request: what the request left waiting
  // (key presses still queued) goes, so that it does not also close or stop
  // what comes next.
  virtual void cancelTaken() {}
  // A whole percentage, 0 to 100, of progress reported outside a Tprogress:
  // the environment's (Tos::doPercent, Tos::reportPercent) and a worker's
  // setpercent without a handler of its own. No work of this sink's need be
  // open; a sink that shows nothing for it leaves it out.
  virtual void percentAlone(int32_t) {}
};

// The one interface through which work reports how far it is and learns
// whether to stop. An engine takes one (none: nothing is reported); a
// Tprogress is one, progressAlone() is the environment's, and a caller may
// give its own (a part of other work, a lazily shown window).
class TprogressReport {
public:
  virtual ~TprogressReport() = default;
  // How far the work is, 0 to 100.
  virtual void percent(double p) = 0;
  // Whether the work should stop: the latched cancel (cancelRequestedNow)
  // unless the report says otherwise.
  virtual bool cancelled();
};

// Progress outside a Tprogress: the environment's (os.minPercent ..
// os.maxPercent, os.supressPercent; Tos::reportPercent forwards here),
// reaching the sink's percentAlone once per report. Nothing without the
// environment or a sink.
TprogressReport& progressAlone();

class Tprogress;

// Work shown from its first report on: the Tprogress with `what` is opened at
// the first percent and ends with this object.
class TprogressOnFirst final : public TprogressReport {
public:
  explicit TprogressOnFirst(std::string what) : fwhat(std::move(what)) {}
  ~TprogressOnFirst() override;
  TprogressOnFirst(const TprogressOnFirst&) = delete;
  TprogressOnFirst& operator=(const TprogressOnFirst&) = delete;
  void percent(double p) override;

private:
  std::string fwhat;
  std::unique_ptr<Tprogress> fwork;
};

// The application's sink; none goes back to showing nothing.
void setProgressSink(TprogressSink* sink);
TprogressSink* progressSink();
// Progress outside a Tprogress: to the sink's percentAlone; nothing without a
// sink.
void reportPercentAlone(int32_t p);

// The one answer to "has the user asked to stop?", latched: true once the
// sink said so or requestCancel was called, until resetCancel. The sink is
// asked at most once per kCancelAskMs (the first question after a reset
// always asks), so a loop may ask once per item. Without a sink only
// requestCancel cancels.
bool cancelRequestedNow();
// Forgets a request no running work took, so that it cannot stop work started
// later; a request the user still makes (the sink's cancelHeld) stays.
void resetCancel();
// The program stops the running work as the user's request would.
void requestCancel();
// Work stopped for the request: the sink's cancelTaken; nothing without one.
void cancelTaken();
constexpr int64_t kCancelAskMs = 20;

// Long work for the length of a scope: begun on construction, ended on every
// way out.
class Tprogress final : public TprogressReport {
public:
  explicit Tprogress(const std::string& what);
  ~Tprogress() override;
  Tprogress(const Tprogress&) = delete;
  Tprogress& operator=(const Tprogress&) = delete;

  // The text the user is shown for this work; empty when nothing shows.
  const std::string& shown() const { return fshown; }
  // How far the work is, 0 to 100.
  void percent(double p) override;
  // True once the user has asked to stop (cancelRequestedNow). Cheap enough
  // for every item of a loop.
  bool cancelled() override { return cancelRequestedNow(); }

private:
  TprogressSink* fsink = nullptr;
  std::string fshown;
};

} // namespace korvane
