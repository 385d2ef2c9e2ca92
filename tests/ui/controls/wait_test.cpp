// The busy window (TwaitWin, its painting thread and the wait routines) and
// the progress manager: sizes, the frame's bar, percentage text, caption and
// dots, whole-percent changes, silence without a main window, and progress
// reports that leave every desktop event queued.
#include <algorithm>
#include <memory>

#include "platform/gdi/font.h"

#include "foundation/r_os_screen.h"
#include "platform/gdi/dib.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_wait2.h"

using namespace korvane;

namespace {

class Wait : public kvui::MainFormTest {
protected:
  void TearDown() override {
    waitFree();
    kvui::MainFormTest::TearDown();
  }
  // Waits for a frame of the painting thread and shows it on the main form.
  void showFrame() {
    ASSERT_NE(ww, nullptr);
    const int32_t before = ww->wt->framesDone();
    ASSERT_TRUE(kvui::pumpUntil([&] { return ww->wt->framesDone() > before; }, 5000));
    waitPump();
    kvui::pump();
  }
  // A pixel of the busy window as 0x00RRGGBB.
  uint32_t at(int x, int y) {
    const TPoint p = main->ScreenToClient(ww->ClientToScreen(TPoint{x, y}));
    return kvui::rgbAt(*main, p.x, p.y);
  }
};

uint32_t dibRgb(TdibSection& d, int x, int y) {
  const uint8_t* p = d.scanLine(y) + x * 3;
  return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

bool sameRows(TdibSection& a, TdibSection& b, int y0, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < a.width(); ++x)
      if (dibRgb(a, x, y) != dibRgb(b, x, y)) return false;
  return true;
}

// Text is drawn anti-aliased: a pixel counts as light when all its channels
// are above 0xC0 (the background is #3C5078, the bar black or #ACC8EA).
bool light(uint32_t rgb) {
  return (rgb >> 16) > 0xC0 && ((rgb >> 8) & 0xFF) > 0xC0 && (rgb & 0xFF) > 0xC0;
}

// The brightest channel value of a region.
uint32_t brightest(TdibSection& d, int x0, int y0, int x1, int y1) {
  uint32_t m = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t c = dibRgb(d, x, y);
      m = std::max({m, c >> 16, (c >> 8) & 0xFF, c & 0xFF});
    }
  return m;
}

} // namespace

TEST_F(Wait, captionThenPercentShowsTheBarAndText) {
  wait("Importing");
  ASSERT_NE(ww, nullptr);
  EXPECT_TRUE(ww->running());
  EXPECT_EQ(ww->Height(), 40);
  wait(40.0);
  EXPECT_GE(ww->Width(), 400);
  EXPECT_EQ(ww->Height(), 90);
  EXPECT_EQ(ww->caption(), "Importing");
  showFrame();
  // The bar box is 10 pixels in from both sides, rows 50 to 63.
  const int w = ww->Width();
  const int left = 10, right = w - 10;
  const int filled = left + int((right - left) * 0.4 + 0.5);
  EXPECT_EQ(at(2, 2), 0x3C5078u);
  EXPECT_EQ(at(left + 2, 56), 0xACC8EAu);
  EXPECT_EQ(at(filled - 2, 56), 0xACC8EAu);
  EXPECT_EQ(at(filled + 2, 56), 0x000000u);
  EXPECT_EQ(at(right - 2, 56), 0x000000u);
  // "40%" below the bar and the caption at the top, both light.
  int text = 0, caption = 0;
  for (int y = 66; y < 86; ++y)
    for (int x = w / 2 - 20; x < w / 2 + 20; ++x) text += light(at(x, y));
  for (int y = 6; y < 20; ++y)
    for (int x = w / 2 - 40; x < w / 2 + 40; ++x) caption += light(at(x, y));
  EXPECT_GT(text, 5);
  EXPECT_GT(caption, 5);
}

TEST_F(Wait, onlyAWholePercentChangesTheDisplay) {
  const struct {
    const char* id;
    double value;
    double shown; // the percentage handed to the painting thread
  } cases[] = {
      {"pc-1 first", 40.3, 40.3},
      {"pc-2 same whole part", 40.9, 40.3},
      {"pc-3 next whole", 41.0, 41.0},
      {"pc-4 above 100", 150.0, 150.0},
  };
  wait("Reading", 10.0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    wait(c.value);
    EXPECT_DOUBLE_EQ(ww->wt->state().percent, c.shown);
  }
}

TEST_F(Wait, framesClampTheBarAndShowTheDotsAndSecondLine) {
  TwaitThread th(osScreen().fontname());
  TdibSection a, b;
  TwaitState s{true, "Importing", "", 150};
  th.paintFrame(a, 400, 90, s, 0);
  TwaitState s100{true, "Importing", "", 100};
  th.paintFrame(b, 400, 90, s100, 0);
  EXPECT_TRUE(sameRows(a, b, 0, 90)) << "150 is drawn as 100";
  EXPECT_EQ(dibRgb(a, 389, 56), 0xACC8EAu);
  EXPECT_DOUBLE_EQ(s.percent, 100);

  // 40.3 and 40.4 read the same "40%"; 41 does not.
  TwaitState p1{true, "X", "", 40.3}, p2{true, "X", "", 40.4}, p3{true, "X", "", 41.0};
  TdibSection f1, f2, f3;
  th.paintFrame(f1, 400, 90, p1, 0);
  th.paintFrame(f2, 400, 90, p2, 0);
  th.paintFrame(f3, 400, 90, p3, 0);
  EXPECT_TRUE(sameRows(f1, f2, 66, 90));
  EXPECT_FALSE(sameRows(f1, f3, 66, 90));

  // Dots: frame n shows n mod 10 white pixels on row 18 right of the caption.
  TlogFont lf;
  lf.faceName = osScreen().fontname();
  lf.height = -13;
  const int half = Tfont(lf).textExtent("Importing").cx / 2;
  TwaitState d{false, "Importing", "", -1};
  for (int n : {0, 3, 9, 10}) {
    SCOPED_TRACE(n);
    TdibSection f;
    th.paintFrame(f, 400, 40, d, n);
    int dots = 0;
    for (int x = 200 + half + 1; x < 400; ++x) dots += dibRgb(f, x, 18) == 0xFFFFFF;
    EXPECT_EQ(dots, n % 10);
  }

  // The second line in light grey from row 24.
  TwaitState two{false, "Importing", "from the archive", -1};
  TdibSection g;
  th.paintFrame(g, 400, 48, two, 0);
  const uint32_t top = brightest(g, 100, 24, 300, 40);
  EXPECT_GE(top, 0xB0u);
  EXPECT_LE(top, 0xDCu) << "drawn in #DCDCDC, never white";
}

TEST_F(Wait, secondLineAndBarePercentAndFreeing) {
  wait("Importing", "from the archive");
  ASSERT_NE(ww, nullptr);
  EXPECT_EQ(ww->Height(), 48);
  wait("Importing", "from the archive", 5.0);
  EXPECT_EQ(ww->Height(), 90);
  waitHide();
  EXPECT_EQ(ww, nullptr);

  wait(25.0);
  ASSERT_NE(ww, nullptr);
  EXPECT_EQ(ww->caption(), "Processing");
  EXPECT_EQ(ww->wt->state().caption, "Processing");
  showFrame();
  wait("");
  EXPECT_EQ(ww, nullptr);
  wait("Again");
  waitFree();
  EXPECT_EQ(ww, nullptr);
}

TEST_F(Wait, silentWithoutAMainWindow) {
  Application().SetMainForm(nullptr);
  EXPECT_TRUE(supressWait());
  wait("Importing");
  wait(25.0);
  wait("Importing", "b", 30.0);
  EXPECT_EQ(ww, nullptr);
}

TEST_F(Wait, progressManagerRoundsAndClears) {
  TwaitMan& m = waitMan();
  m.setpercent(12.6);
  EXPECT_DOUBLE_EQ(m.getPercent(), 12.6);
  EXPECT_EQ(m.percent(), 13);
  m.setpercent(12.5);
  EXPECT_EQ(m.percent(), 12) << "halves to even";
  m.abort();
  EXPECT_TRUE(m.aborted());
  m.quit();
  EXPECT_DOUBLE_EQ(m.getPercent(), 0);
  EXPECT_FALSE(m.aborted());
}

// Reporting progress lets the desktop talk to the window but handles and
// drops nothing: a key typed meanwhile still arrives afterwards.
TEST_F(Wait, progressLeavesEveryEventQueued) {
  int keys = 0;
  main->onKeyDown = [&](Tcontrol&, uint16_t&, TShiftState) { ++keys; };
  wait("Working", 0.0);
  kvui::tap(*main, SDLK_a);
  for (int i = 1; i <= 30; ++i) {
    wait(double(i));
    waitMan().setpercent(i);
  }
  wait("Still working", 50.0);
  kvui::pump();
  EXPECT_EQ(keys, 1);
}
