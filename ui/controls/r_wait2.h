#pragma once
// The busy window: a small dark panel over the main window with a caption and
// running dots, an optional second line and an optional percentage with a
// bar. A painting thread of its own renders the frames into its own bitmap
// every 200 ms; the main thread shows the newest finished frame whenever it
// reports progress (wait, setpercent, doPercent, the progress manager), so the
// animation moves while the main thread works. The routines wait, waitHide and
// waitFree drive the one busy window `ww` for the whole program.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "foundation/r_progress.h"

namespace korvane {

class Tbitmap;
class TrawBitmap24;
class TdibSection;

// The state the main thread hands to the painting thread (under its mutex).
struct TwaitState {
  bool withPercent = false; // the percentage area is drawn
  std::string caption;      // first line; never empty while the thread runs
  std::string caption2;     // second line; empty for none
  double percent = -1;      // below 0: none
};

class TwaitThread {
public:
  // fontname: the face of both fonts. The thread starts on the first resume.
  explicit TwaitThread(const std::string& fontname);
  // Ends the thread and waits for it (at most one more frame).
  ~TwaitThread();
  TwaitThread(const TwaitThread&) = delete;
  TwaitThread& operator=(const TwaitThread&) = delete;

  // Returns once the thread stands between frames (or has not started).
  void pause();
  // Starts the thread on the first call, else lets it go on.
  void resume();
  bool started() const { return fthread.joinable(); }

  // The handed-over state; change it only while paused (withPercent any time).
  TwaitState state() const;
  void setState(const TwaitState& s);
  void setWithPercent(bool value) { fwithPercent = value; }
  bool withPercent() const { return fwithPercent; }
  // Size of the frames (the window's client size); change it only while paused.
  void setClientSize(int32_t width, int32_t height);

  // Takes the newest finished frame into `into` (24-bit, the client size);
  // false when no frame finished since the last take.
  bool takeFrame(Tbitmap& into);
  // Frames finished since the start.
  int32_t framesDone() const { return fframes.load(); }
  // Stops handing frames out (set before the window goes).
  void setFinish() { ffinish = true; }

  // Draws one frame with the given state and counter into rb (24-bit,
  // resized to width x height). Also used on its own by the tests.
  void paintFrame(TdibSection& rb, int32_t width, int32_t height, TwaitState& s, int32_t counter);

  // Frame sprites rat1..rat5 (optional; owned). With all five the bar is drawn
  // with the moving sprite, else plain.
  std::unique_ptr<TrawBitmap24> rat[5];

private:
  void Execute();

  std::string fontname;
  mutable std::mutex fmx;
  std::condition_variable fcv;
  TwaitState fstate;                // guarded by fmx
  int32_t fwidth = 0, fheight = 0;  // guarded by fmx
  bool fpauseAsked = true;          // guarded by fmx; the thread starts paused
  bool fisPaused = true;            // guarded by fmx; the thread stands between frames
  bool fterminate = false;          // guarded by fmx
  std::vector<uint8_t> fready;      // guarded by fmx; newest finished frame's rows
  int32_t freadyW = 0, freadyH = 0; // guarded by fmx
  bool fnewFrame = false;           // guarded by fmx
  std::atomic<bool> fwithPercent{false};
  std::atomic<bool> ffinish{false};
  std::atomic<int32_t> fframes{0};
  std::thread fthread;
};

class TwaitWin : public TZQcontrol {
public:
  // Made on the main form (or ownerWin) at 500 x 100, visible, thread paused.
  explicit TwaitWin(Tcontrol* owner);
  ~TwaitWin() override;
  const char* moduleName() const override { return "r_wait2"; }

  // Sizes and places the window and resumes the thread; nothing when running.
  void start();
  // When running: pauses, clears the caption, percent -1, not running. Hides.
  void stop();
  void pause();
  void resume();
  void forceRefresh();

  const std::string& caption() const { return fcaption; }
  void setcaption(const std::string& value);
  double percent() const { return fpercent; }
  // Shows a new whole percentage; a change only in the fraction costs nothing
  // but letting the desktop talk to the windows.
  void setpercent(double value);
  bool showPercent() const { return fshowPercent; }
  void setShowPercent(bool value);
  bool running() const { return frunning; }
  // Progress event: turns the percentage on and shows the sender's whole
  // percentage (a worker object's or a control's).
  void doPercent(TzqObject* sender);
  void doPercent(TZQcontrol* sender);
  // Shows the newest finished frame of the painting thread on the screen.
  void present();

  void Paint(Tcanvas& canvas) override;

  std::unique_ptr<TwaitThread> wt;
  std::string fcaption;
  double fpercent = -1;
  int32_t minwidth = 0; // pixels the caption needs
  bool fshowPercent = false;
  bool frunning = false;

private:
  std::unique_ptr<Tbitmap> fshown; // the frame on the screen
};

// The small text window of the progress manager (TwaitMan::doShow): the
// message centred on the dialog colour, borderless and on top.
class TwaitWnd : public Tform {
public:
  explicit TwaitWnd(const std::string& message);
  const char* ClassName() const override { return "TwaitWnd"; }
  const std::string& text() const { return Caption(); }
  void Paint(Tcanvas& canvas) override;
};

extern TwaitWin* ww;                // the one busy window, or none
extern Tcontrol* ownerWin;          // hosts the busy window when there is no main window
extern Tcontrol* hostwin;           // the busy window is centred in it when set
extern std::atomic<bool> showAbort; // the thread shows the Escape hint as the second line

// True when there is no main window and no ownerWin: every routine below then
// does nothing.
bool supressWait();
void wait(const std::string& caption);
void wait(const std::string& caption, const std::string& caption2);
void wait(double percent);
void wait(const std::string& caption, double percent);
void wait(const std::string& caption, const std::string& caption2, double percent);
void waitHide();
void waitFree();
// Shows the sender's whole percentage in the busy window as the busy window's
// sink shows progress outside a Tprogress (TbusyWindowSink::percentAlone).
void waitShowPercent(TzqObject* sender);
// Lets the desktop talk to the windows while the main thread is busy and shows
// the busy window's newest frame; every message stays queued.
void waitPump();

// The busy window as the program's progress sink: work shows its caption
// (work inside other work its own, until it ends), percentages as the bar,
// and Escape, down or pressed since the last question, is the cancel request
// (cancelRequestedNow); each question lets the desktop talk to the windows.
// The application sets it with setProgressSink at start.
class TbusyWindowSink : public TprogressSink {
public:
  std::string begin(const std::string& what) override;
  void percent(double p) override;
  void end() override;
  bool cancelRequested() override;
  // Escape is down now.
  bool cancelHeld() override;
  // Drops the presses of Escape waiting in the queue.
  void cancelTaken() override;
  // Shows the whole percentage, making the window when needed. A window made
  // only for a percentage (no caption) goes once the main loop runs again,
  // that is when the operation is over; a window opened with a caption is
  // hidden by whoever opened it.
  void percentAlone(int32_t p) override;

private:
  std::vector<std::string> fcaptions; // of the work begun, innermost last
};
TbusyWindowSink& busyWindowSink();

} // namespace korvane
