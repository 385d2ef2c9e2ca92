// Long operations and the desktop: reporting in (Tos::ClearNull) leaves every
// queued event, polling only the abort request still shows the busy window's
// frames, and the progress manager's small text window.
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_progress.h"
#include "foundation/r_waitpump.h"
#include "graphics/r_Font.h"
#include "platform/vcl/screen.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_wait2.h"

using namespace korvane;

namespace {

// The busy window as the program's progress sink, as the application sets it.
class Pump : public kvui::MainFormTest {
protected:
  void SetUp() override {
    kvui::MainFormTest::SetUp();
    setProgressSink(&busyWindowSink());
  }
  void TearDown() override {
    setProgressSink(nullptr);
    os.setabort(false);
    waitFree();
    waitMan().doHide();
    kvui::MainFormTest::TearDown();
  }
  // The busy window's pixels as they are on the main form.
  std::vector<uint32_t> busyPixels() {
    std::vector<uint32_t> px;
    const TPoint o = main->ScreenToClient(ww->ClientToScreen(TPoint{0, 0}));
    for (int y = 0; y < ww->Height(); ++y)
      for (int x = 0; x < ww->Width(); ++x) px.push_back(kvui::rgbAt(*main, o.x + x, o.y + y));
    return px;
  }
};

} // namespace

TEST_F(Pump, reportingInLeavesEveryQueuedEvent) {
  int keys = 0, downs = 0, posted = 0;
  main->onKeyDown = [&](Tcontrol&, uint16_t&, TShiftState) { ++keys; };
  main->onMouseDown = [&](Tcontrol&, TMouseButton, TShiftState, int32_t, int32_t) { ++downs; };
  constexpr uint32_t kMine = 0x0400 + 77;
  main->onMessage = [&](Tcontrol&, Tmsg& m) { posted += m.message == kMine; };
  Application().PostMessage(main->Handle(), kMine, 0, 0);
  kvui::tap(*main, SDLK_a);
  kvui::click(*main, 30, 30);
  for (int i = 0; i < 4; ++i) os.ClearNull();
  kvui::pump();
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(downs, 1);
}

TEST_F(Pump, pollingTheAbortRequestShowsTheFrames) {
  wait("Importing");
  ASSERT_NE(ww, nullptr);
  kvui::pump();
  main->PaintNow();
  const auto first = busyPixels();
  // The operation neither reports progress nor handles messages: it only
  // polls the abort request between steps of work.
  std::vector<std::vector<uint32_t>> seen;
  os.setabort(false); // nothing latched by earlier tests
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1500)) {
    EXPECT_FALSE(os.getabort());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (seen.size() < 3 && std::chrono::steady_clock::now() - start >
                               std::chrono::milliseconds(400 * (seen.size() + 1)))
      seen.push_back(busyPixels());
  }
  ASSERT_EQ(seen.size(), 3u);
  int changes = first != seen[0];
  for (size_t i = 1; i < seen.size(); ++i) changes += seen[i] != seen[i - 1];
  EXPECT_GE(changes, 1) << "frames show while only getabort is polled";
  // Escape pressed meanwhile ends the loop and stays queued for the window.
  int escapes = 0;
  main->onKeyDown = [&](Tcontrol&, uint16_t& k, TShiftState) { escapes += k == VK_ESCAPE; };
  kvui::tap(*main, SDLK_ESCAPE);
  // The desktop is asked at most every kCancelAskMs: a polling loop sees the
  // key within that.
  bool aborted = false;
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       !aborted && std::chrono::steady_clock::now() < until;)
    aborted = os.getabort();
  EXPECT_TRUE(aborted);
  os.setabort(false);
  kvui::pump();
  EXPECT_EQ(escapes, 1);
}

TEST_F(Pump, registeredPumpRunsOnlyOnTheMainThread) {
  int runs = 0;
  setWaitPump([&] { ++runs; });
  os.ClearNull();
  EXPECT_EQ(runs, 1);
  std::thread([] { runWaitPump(); }).join();
  EXPECT_EQ(runs, 1);
  setWaitPump(nullptr);
  os.ClearNull(); // reads the desktop only
  EXPECT_EQ(runs, 1);
}

TEST_F(Pump, progressManagerTextWindow) {
  TzqObject sender("import");
  sender.key = "Reading the tiles";
  waitMan().doShow(&sender);
  TwaitWnd* w = waitMan().ww;
  ASSERT_NE(w, nullptr);
  kvui::pump();
  EXPECT_TRUE(w->Showing());
  EXPECT_EQ(w->text(), "Reading the tiles");
  const int32_t tw = fontman->TextWidth(os.ffontname, os.fontsize(), "Reading the tiles");
  EXPECT_EQ(w->Width(), tw + 60);
  EXPECT_EQ(w->Height(), 50);
  EXPECT_EQ(w->Left(), (Screen().Width() - w->Width()) / 2);
  w->PaintNow();
  const TColorRef c = w->BackBuffer().pixel(3, 3);
  EXPECT_EQ(c, TColorRef(appState().dlgColour));
  int ink = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < w->Width(); ++x) ink += kvui::rgbAt(*w, x, y) < 0x404040;
  EXPECT_GT(ink, 10);
  // A second showing replaces the window; doHide frees it.
  sender.key = "Writing";
  waitMan().doShow(&sender);
  ASSERT_NE(waitMan().ww, nullptr);
  EXPECT_EQ(waitMan().ww->text(), "Writing");
  waitMan().doHide();
  EXPECT_EQ(waitMan().ww, nullptr);
}

// The busy window's side of the progress path: a report shows its percentage,
// a window made for a report alone goes once the main loop runs again, one
// opened with a caption stays for its opener to hide, and a report of 0
// makes no window.
TEST_F(Pump, progressReportsShowInTheBusyWindow) {
  TzqObject worker("import");
  worker.fpercent = 0;
  waitShowPercent(&worker);
  EXPECT_EQ(ww, nullptr) << "a report of 0 makes no window";

  worker.fpercent = 40;
  waitShowPercent(&worker);
  ASSERT_NE(ww, nullptr);
  EXPECT_TRUE(ww->running());
  EXPECT_TRUE(ww->showPercent());
  EXPECT_EQ(ww->percent(), 40);
  worker.fpercent = 55;
  waitShowPercent(&worker);
  EXPECT_EQ(ww->percent(), 55);
  kvui::pump(); // the operation is over: the main loop runs again
  EXPECT_EQ(ww, nullptr);

  wait("Loading tiles");
  TwaitWin* opened = ww;
  ASSERT_NE(opened, nullptr);
  waitShowPercent(&worker);
  EXPECT_EQ(ww, opened);
  EXPECT_EQ(ww->percent(), 55);
  kvui::pump();
  EXPECT_EQ(ww, opened) << "the opener hides a window it gave a caption";
  EXPECT_EQ(ww->caption(), "Loading tiles");
  waitHide();
  EXPECT_EQ(ww, nullptr);
}

// Engines' work through the progress path: each piece of work shows its own
// caption in the busy window (work inside other work until it ends), its
// percentage as the bar, and the window goes when the outermost work ends;
// Escape is the cancel request, and once given the answer stays.
TEST_F(Pump, workThroughTheProgressPathShowsInTheBusyWindow) {
  setProgressSink(&busyWindowSink());
  os.setabort(false);
  {
    Tprogress outer("Importing files");
    EXPECT_EQ(outer.shown(), "Importing files");
    ASSERT_NE(ww, nullptr);
    EXPECT_TRUE(ww->running());
    {
      Tprogress inner("Reading the index");
      ASSERT_NE(ww, nullptr);
      EXPECT_EQ(ww->caption(), "Reading the index");
      inner.percent(40);
      EXPECT_TRUE(ww->showPercent());
      EXPECT_EQ(ww->percent(), 40);
      inner.percent(std::nan(""));
      EXPECT_EQ(ww->percent(), 0);
    }
    ASSERT_NE(ww, nullptr);
    EXPECT_EQ(ww->caption(), "Importing files");
    EXPECT_FALSE(outer.cancelled());
    // One request for the environment and every piece of work.
    os.setabort(true);
    Tprogress next("Writing");
    EXPECT_TRUE(next.cancelled());
    EXPECT_TRUE(outer.cancelled());
    os.setabort(false);
    EXPECT_FALSE(next.cancelled()) << "forgotten with the environment's";
  }
  EXPECT_EQ(ww, nullptr);
  // Without a sink nothing shows and Escape cancels nothing.
  setProgressSink(nullptr);
  Tprogress quiet("Exporting");
  EXPECT_TRUE(quiet.shown().empty());
  EXPECT_EQ(ww, nullptr);
  kvui::tap(*main, SDLK_ESCAPE);
  kvui::pump();
  EXPECT_FALSE(quiet.cancelled());
  EXPECT_FALSE(os.getabort());
}

// Escape through the busy window's sink: a press since the last question
// counts and stays latched after the key is up; forgetting a stale request
// keeps a key still held.
TEST_F(Pump, escapeIsTheCancelRequest) {
  Tprogress work("Importing");
  int escapes = 0;
  main->onKeyDown = [&](Tcontrol&, uint16_t& k, TShiftState) { escapes += k == VK_ESCAPE; };
  os.setabort(false); // the next question asks
  kvui::tap(*main, SDLK_ESCAPE);
  EXPECT_TRUE(work.cancelled()) << "a press still queued";
  // Work that stopped for it takes it: it closes nothing after the work.
  cancelTaken();
  kvui::pump();
  EXPECT_EQ(escapes, 0);
  os.setabort(false);
  kvui::tap(*main, SDLK_ESCAPE);
  kvui::pump(); // handled: only the pressed-since bit remembers it
  EXPECT_EQ(escapes, 1);
  EXPECT_TRUE(os.getabort());
  EXPECT_TRUE(work.cancelled()) << "latched after the key is up";
  os.setabort(false);
  EXPECT_FALSE(work.cancelled()) << "the stale press is forgotten";
  // On a real desktop the key is down only while the user holds it.
  if (kvui::onX11()) return;
  kvui::key(*main, SDLK_ESCAPE, true);
  kvui::pump();
  os.clearStaleAbort();
  EXPECT_TRUE(work.cancelled()) << "a held key is no stale request";
  kvui::key(*main, SDLK_ESCAPE, false);
  kvui::pump();
  os.clearStaleAbort();
  EXPECT_FALSE(os.getabort());
}
