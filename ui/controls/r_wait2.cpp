// The busy window and its painting thread: TwaitThread (pause, resume,
// paintFrame, the frame loop, takeFrame), TwaitWin (start, stop, setcaption,
// setpercent, doPercent, present, Paint) and the routines wait, waitHide,
// waitFree and waitPump.
//
// No window can be presented from a second thread: the painting thread draws
// each frame with its own device context and fonts into its own 24-bit
// bitmap and leaves the finished frame under its mutex; the main thread takes
// the newest one and paints it whenever progress is reported.
#include "ui/controls/r_wait2.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "foundation/r_base.h"
#include "foundation/r_waitpump.h"
#include "graphics/r_bitmapRaw.h"
#include "platform/core/pl_loop.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/font.h"
#include "platform/vcl/screen.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"

namespace korvane {

TwaitWin* ww = nullptr;
Tcontrol* ownerWin = nullptr;
Tcontrol* hostwin = nullptr;
std::atomic<bool> showAbort{false};

namespace {

constexpr TColorRef kWaitBack = RGB(0x3C, 0x50, 0x78);
constexpr TColorRef kWaitBar = RGB(0xAC, 0xC8, 0xEA);
constexpr TColorRef kWaitCaption2 = RGB(0xDC, 0xDC, 0xDC);
constexpr int32_t kWaitFrameMs = 200;

TlogFont waitFont(const std::string& face, int32_t pixels) {
  TlogFont lf;
  lf.faceName = face.empty() ? "Arial" : face;
  lf.height = -pixels;
  lf.quality = ANTIALIASED_QUALITY;
  return lf;
}

// Percentages round to the nearest whole number, halves to even.
int32_t waitRound(double v) {
  return int32_t(std::nearbyint(v));
}

} // namespace

// ---------------------------------------------------------------------------
// TwaitThread

TwaitThread::TwaitThread(const std::string& face) : fontname(face) {}

TwaitThread::~TwaitThread() {
  ffinish = true;
  {
    std::lock_guard<std::mutex> l(fmx);
    fterminate = true;
  }
  fcv.notify_all();
  if (fthread.joinable()) fthread.join();
}

void TwaitThread::pause() {
  std::unique_lock<std::mutex> l(fmx);
  fpauseAsked = true;
  fcv.notify_all();
  if (!fthread.joinable()) return;
  fcv.wait(l, [this] { return fisPaused || fterminate; });
}

void TwaitThread::resume() {
  {
    std::lock_guard<std::mutex> l(fmx);
    fpauseAsked = false;
  }
  if (!fthread.joinable()) {
    fthread = std::thread([this] { Execute(); });
    return;
  }
  fcv.notify_all();
}

TwaitState TwaitThread::state() const {
  std::lock_guard<std::mutex> l(fmx);
  TwaitState s = fstate;
  s.withPercent = fwithPercent;
  return s;
}

void TwaitThread::setState(const TwaitState& s) {
  std::lock_guard<std::mutex> l(fmx);
  fstate = s;
}

void TwaitThread::setClientSize(int32_t width, int32_t height) {
  std::lock_guard<std::mutex> l(fmx);
  fwidth = width;
  fheight = height;
}

bool TwaitThread::takeFrame(Tbitmap& into) {
  std::lock_guard<std::mutex> l(fmx);
  if (!fnewFrame || freadyW <= 0 || freadyH <= 0) return false;
  fnewFrame = false;
  if (into.Width() != freadyW || into.Height() != freadyH || into.PixelFormat() != pf24bit) {
    into.SetPixelFormat(pf24bit);
    if (!into.SetSize(freadyW, freadyH)) return false;
  }
  TdibSection& d = into.Dib();
  const size_t row = size_t(freadyW) * 3;
  const size_t srcRow = fready.size() / size_t(freadyH);
  for (int32_t y = 0; y < freadyH; ++y)
    std::memcpy(d.scanLine(y), fready.data() + srcRow * size_t(y), row);
  return true;
}

void TwaitThread::paintFrame(TdibSection& rb, int32_t w, int32_t h, TwaitState& s,
                             int32_t counter) {
  if (w <= 0 || h <= 0) return;
  if (!rb.ok() || rb.width() != w || rb.height() != h || rb.bitCount() != 24) {
    if (!rb.create(w, h, 24)) return;
  }
  Tdc dc(&rb);
  const Tfont font1(waitFont(fontname, 13)), font2(waitFont(fontname, 11));
  dc.SelectFont(font1);
  dc.SetTextColor(clWhite);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextAlign(TA_CENTER | TA_TOP);
  Tbrush br, br1, black;
  br.colour = kWaitBack;
  br1.colour = kWaitBar;
  black.colour = RGB(0, 0, 0);

  TRect box{10, 50, w - 10, 64};
  if (box.right - box.left > 400) {
    box.right = w / 2 + 200;
    box.left = box.right - 400;
  }
  dc.FillRect(TRect{0, 0, w, h}, &br);
  if (s.withPercent && s.percent >= 0) {
    dc.FillRect(box, &black);
    if (s.percent > 100) s.percent = 100;
    if (s.percent > 0) {
      const bool sprite = rat[0] && rat[1] && rat[2] && rat[3] && rat[4];
      if (sprite) {
        TrawBitmap24& fr = *rat[counter % 5];
        const int32_t fw = fr.width();
        const int32_t wpix = waitRound((box.width() + fw) * s.percent / 100.0);
        const int32_t left = box.left + wpix - fw;
        for (int32_t y = 0; y < fr.height() && box.top + y < h; ++y) {
          const uint8_t* src = fr.rowPt(y);
          uint8_t* dst = rb.scanLine(box.top + y);
          for (int32_t x = 0; x < fw; ++x) {
            const int32_t col = left + x;
            if (col < box.left || col > box.right || col >= w) continue;
            std::memcpy(dst + size_t(col) * 3, src + size_t(x) * 3, 3);
          }
        }
      } else {
        dc.FillRect(TRect{box.left, box.top, box.left + waitRound(box.width() * s.percent / 100.0),
                          box.bottom},
                    &br1);
      }
    }
    dc.TextOut(w / 2, box.bottom + 2, std::to_string(waitRound(s.percent)) + "%");
  }
  dc.TextOut(w / 2, 6, s.caption);
  const int32_t dots = counter % 10;
  const int32_t half = dc.GetTextExtentPoint32(s.caption).cx / 2;
  for (int32_t n = 1; n <= dots; ++n) dc.SetPixel(w / 2 + half + 4 * n, 18, clWhite);
  if (showAbort && s.caption2.empty()) s.caption2 = "Press \"Esc\" to abort";
  if (!s.caption2.empty()) {
    dc.SetTextColor(kWaitCaption2);
    dc.SelectFont(font2);
    dc.TextOut(w / 2, 24, s.caption2);
    dc.SetTextColor(clWhite);
    dc.SelectFont(font1);
  }
}

void TwaitThread::Execute() {
  TdibSection rb;
  int32_t cnt = 0;
  for (;;) {
    TwaitState s;
    int32_t w = 0, h = 0;
    {
      std::unique_lock<std::mutex> l(fmx);
      if (fpauseAsked && !fterminate) {
        fisPaused = true;
        fcv.notify_all();
        fcv.wait(l, [this] { return !fpauseAsked || fterminate; });
      }
      if (fterminate) break;
      fisPaused = false;
      s = fstate;
      w = fwidth;
      h = fheight;
    }
    s.withPercent = fwithPercent;
    paintFrame(rb, w, h, s, cnt);
    std::unique_lock<std::mutex> l(fmx);
    // The frame wait; a pause or the end cuts it short and the frame, drawn
    // from a state about to change, is dropped.
    const bool cut = fcv.wait_for(l, std::chrono::milliseconds(kWaitFrameMs),
                                  [this] { return fpauseAsked || fterminate; });
    if (cut || ffinish || !rb.ok()) continue;
    const size_t row = size_t(rb.width()) * 3;
    fready.resize(row * size_t(rb.height()));
    for (int32_t y = 0; y < rb.height(); ++y)
      std::memcpy(fready.data() + row * size_t(y), rb.scanLine(y), row);
    freadyW = rb.width();
    freadyH = rb.height();
    fnewFrame = true;
    ++cnt;
    ++fframes;
  }
  std::lock_guard<std::mutex> l(fmx);
  fisPaused = true;
  fcv.notify_all();
}

// ---------------------------------------------------------------------------
// TwaitWin

TwaitWin::TwaitWin(Tcontrol* owner) : TZQcontrol(owner), fshown(std::make_unique<Tbitmap>()) {
  fshowPercent = false;
  fpercent = -1;
  const TPoint at = owner ? owner->ScreenToClient(
                                TPoint{(Screen().Width() - 500) / 2, (Screen().Height() - 100) / 3})
                          : TPoint{0, 0};
  SetBounds(at.x, at.y, 500, 100);
  wt = std::make_unique<TwaitThread>(osScreen().fontname());
  const std::string base = osFiles().basedir();
  if (!base.empty() && osFiles().FileExists(base + "mini1.bmp")) {
    for (int32_t i = 0; i < 5; ++i) {
      auto bm = std::make_unique<TrawBitmap24>();
      bm->loadfromFile(base + "mini" + std::to_string(i + 1) + ".bmp");
      if (bm->width() > 0 && bm->height() > 0) wt->rat[i] = std::move(bm);
    }
  }
  Show();
  BringToFront();
  // Loops that only poll the abort request still show the newest frame.
  setWaitPump(&waitPump);
}

TwaitWin::~TwaitWin() {
  if (wt) wt->setFinish();
  wt.reset();
  if (ww == this) ww = nullptr;
}

void TwaitWin::start() {
  if (frunning) return;
  const TwaitState s = wt->state();
  const Tfont f13(waitFont(osScreen().fontname(), 13)), f12(waitFont(osScreen().fontname(), 12));
  int32_t w = std::max(f13.textExtent(fcaption).cx, f12.textExtent(s.caption2).cx) + 80;
  w = std::max(w, 200);
  if (fshowPercent) w = std::max(w, 400);
  w = std::max(w, minwidth);
  const int32_t h = fshowPercent ? 90 : (!s.caption2.empty() ? 48 : 40);
  TPoint at;
  Tcontrol* p = Parent();
  if (hostwin && p) {
    at = p->ScreenToClient(
        hostwin->ClientToScreen(TPoint{(hostwin->Width() - w) / 2, (hostwin->Height() - h) / 2}));
  } else if (Application().MainForm() && p) {
    at = p->ScreenToClient(TPoint{(Screen().Width() - w) / 2, (Screen().Height() - h) / 3});
  } else if (ownerWin) {
    at = TPoint{(ownerWin->Width() - w) / 2, 40};
  }
  SetBounds(at.x, at.y, w, h);
  Show();
  Application().PumpDesktop();
  frunning = true;
  BringToFront();
  wt->setClientSize(w, h);
  wt->resume();
}

void TwaitWin::stop() {
  if (frunning) {
    wt->pause();
    fcaption.clear();
    fpercent = -1;
    frunning = false;
  }
  Hide();
}

void TwaitWin::pause() {
  wt->pause();
  frunning = false;
}

void TwaitWin::resume() {
  frunning = true;
  wt->resume();
}

void TwaitWin::forceRefresh() {
  const bool was = frunning;
  if (was) wt->pause();
  TwaitState s = wt->state();
  s.percent = fpercent;
  wt->setState(s);
  if (was) wt->resume();
}

void TwaitWin::setcaption(const std::string& value) {
  if (value == fcaption) return;
  fcaption = value;
  if (frunning) pause();
  TwaitState s = wt->state();
  s.caption = value;
  s.percent = fpercent;
  wt->setState(s);
  minwidth = Tfont(waitFont(osScreen().fontname(), 13)).textExtent(value).cx + osScreen().gp(60);
  start();
}

void TwaitWin::setpercent(double value) {
  waitPump();
  if (std::trunc(value) == std::trunc(fpercent)) return;
  fpercent = value;
  if (value < 0) return;
  if (frunning) pause();
  if (fcaption.empty()) fcaption = "Processing";
  TwaitState s = wt->state();
  s.caption = fcaption;
  s.percent = fpercent;
  wt->setState(s);
  start();
}

void TwaitWin::setShowPercent(bool value) {
  fshowPercent = value;
  wt->setWithPercent(value);
}

void TwaitWin::doPercent(TzqObject* sender) {
  if (!sender) return;
  setShowPercent(true);
  setpercent(double(sender->fpercent));
}

void TwaitWin::doPercent(TZQcontrol* sender) {
  if (!sender) return;
  setShowPercent(true);
  setpercent(double(sender->fpercent));
}

void TwaitWin::present() {
  if (!wt || !fshown || !wt->takeFrame(*fshown)) return;
  Invalidate();
  if (Tform* f = ParentForm()) f->PaintNow();
}

void TwaitWin::Paint(Tcanvas& canvas) {
  if (fshown && !fshown->Empty()) {
    canvas.Draw(0, 0, *fshown);
    return;
  }
  Tbrush br;
  br.colour = kWaitBack;
  canvas.Handle()->FillRect(TRect{0, 0, Width(), Height()}, &br);
}

// ---------------------------------------------------------------------------
// The routines.

bool supressWait() {
  Tform* main = Application().MainForm();
  if (main) return main->WindowId() == 0;
  return ownerWin == nullptr;
}

static Tcontrol* waitOwnerWin() {
  Tform* main = Application().MainForm();
  return main ? static_cast<Tcontrol*>(main) : ownerWin;
}

void wait(const std::string& caption) {
  wait(caption, std::string());
}

void wait(const std::string& caption, const std::string& caption2) {
  if (supressWait()) return;
  try {
    waitFree();
    ww = new TwaitWin(waitOwnerWin());
    if (!caption.empty()) {
      TwaitState s = ww->wt->state();
      s.caption2 = caption2;
      ww->wt->setState(s);
      ww->setcaption(caption);
    } else {
      ww->fcaption.clear();
      ww->wt->setState(TwaitState{});
      waitHide();
      waitFree();
    }
  } catch (...) {
    log("wait failed");
  }
}

void wait(double percent) {
  if (supressWait()) return;
  if (!ww) ww = new TwaitWin(waitOwnerWin());
  ww->setShowPercent(true);
  ww->setpercent(percent);
}

void wait(const std::string& caption, double percent) {
  wait(caption, std::string(), percent);
}

void wait(const std::string& caption, const std::string& caption2, double percent) {
  if (supressWait()) return;
  waitHide();
  ww = new TwaitWin(waitOwnerWin());
  log("wait created");
  TwaitState s = ww->wt->state();
  if (!caption.empty()) {
    ww->setShowPercent(true);
    ww->fcaption = caption;
    s.caption2 = caption2;
    ww->wt->setState(s);
    ww->setpercent(percent);
  } else {
    ww->fcaption.clear();
    ww->wt->setState(TwaitState{});
    ww->setShowPercent(false);
  }
}

void waitFree() {
  if (!supressWait() && ww) {
    if (ww->running()) ww->stop();
    TwaitWin* w = ww;
    ww = nullptr;
    delete w;
  }
  showAbort = false;
}

void waitHide() {
  if (ww && ww->running()) {
    ww->stop();
    ww->fcaption.clear();
    TwaitState s = ww->wt->state();
    s.caption.clear();
    s.caption2.clear();
    ww->wt->setState(s);
  }
  showAbort = false;
  waitFree();
}

namespace {
uint64_t waitPercentOnly = 0; // the call that hides a window made for a percentage alone
} // namespace

void waitShowPercent(TzqObject* sender) {
  if (sender) busyWindowSink().percentAlone(sender->percent());
}

void waitPump() {
  Application().PumpDesktop();
  if (ww) ww->present();
}

// ---- the progress sink -------------------------------------------------------

std::string TbusyWindowSink::begin(const std::string& what) {
  fcaptions.push_back(what);
  wait(what);
  return ww ? ww->caption() : std::string();
}

void TbusyWindowSink::percent(double p) {
  // A window hidden meanwhile comes back with its work's caption.
  if (!ww && !fcaptions.empty())
    wait(fcaptions.back(), p);
  else
    wait(p);
}

void TbusyWindowSink::end() {
  if (!fcaptions.empty()) fcaptions.pop_back();
  if (fcaptions.empty()) {
    waitHide();
    waitFree();
  } else {
    wait(fcaptions.back());
  }
}

bool TbusyWindowSink::cancelRequested() {
  // Work that only asks still lets the busy window paint.
  pollWaitPump();
  // Down now, or pressed since the last question (so a tap between two
  // questions counts).
  return (GetAsyncKeyState(VK_ESCAPE) & 0x8001) != 0;
}

bool TbusyWindowSink::cancelHeld() {
  // Reading the key state also forgets that Escape was pressed before.
  return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
}

void TbusyWindowSink::cancelTaken() {
  // The presses of Escape still queued would close the message that follows.
  platform::discardKeyEvents(VK_ESCAPE);
}

void TbusyWindowSink::percentAlone(int32_t p) {
  if (supressWait()) return;
  // A report of 0 (the start, or the reset at an operation's end) makes no
  // window: there is nothing to show yet.
  const bool made = !ww;
  if (made && p <= 0) return;
  // Workers report per item: the same whole percentage again costs nothing.
  if (!made && ww->running() && ww->showPercent() && int32_t(ww->percent()) == p) return;
  wait(double(p));
  if (!made || !ww || waitPercentOnly) return;
  // Made for the percentage alone: it goes once the main loop runs again,
  // unless a caption was given to a new window meanwhile (wait with a
  // caption makes a new one, which its caller hides).
  log("busy window: progress " + std::to_string(p) + "%");
  ww->key = "percent only";
  waitPercentOnly = Application().CallLater(0, [] {
    waitPercentOnly = 0;
    if (!ww || ww->key != "percent only") return;
    log("busy window: progress over at " + std::to_string(int32_t(ww->percent())) + "%");
    waitHide();
  });
}

TbusyWindowSink& busyWindowSink() {
  static TbusyWindowSink sink;
  return sink;
}

} // namespace korvane
