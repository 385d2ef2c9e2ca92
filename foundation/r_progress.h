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
#include <string>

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
  // Whether the user has asked to stop the work. It may cost a look at the
  // desktop: callers ask through Tprogress, which asks it at most every 20 ms.
  virtual bool cancelRequested() = 0;
  // A whole percentage, 0 to 100, of progress reported outside a Tprogress:
  // the environment's (Tos::doPercent, Tos::reportPercent) and a worker's
  // setpercent without a handler of its own. No work of this sink's need be
  // open; a sink that shows nothing for it leaves it out.
  virtual void percentAlone(int32_t) {}
};

// The application's sink; none goes back to showing nothing.
void setProgressSink(TprogressSink* sink);
TprogressSink* progressSink();
// Progress outside a Tprogress: to the sink's percentAlone; nothing without a
// sink.
void reportPercentAlone(int32_t p);

// Long work for the length of a scope: begun on construction, ended on every
// way out.
class Tprogress {
public:
  explicit Tprogress(const std::string& what);
  ~Tprogress();
  Tprogress(const Tprogress&) = delete;
  Tprogress& operator=(const Tprogress&) = delete;

  // The text the user is shown for this work; empty when nothing shows.
  const std::string& shown() const { return fshown; }
  // How far the work is, 0 to 100.
  void percent(double p);
  // True once the user has asked to stop. Cheap enough for every item of a
  // loop: the sink is asked at most every 20 ms, and once it said yes the
  // answer stays.
  bool cancelled();

private:
  TprogressSink* fsink = nullptr;
  std::string fshown;
  int64_t fnextAskMs = 0;
  bool fcancelled = false;
};

} // namespace korvane
